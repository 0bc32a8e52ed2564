// norvane-dict: converts an Access (Jet 3 / Jet 4) dictionary into a SQLite
// dictionary file that the program opens read and write.

#include "db/AccessImport.h"
#include "db/DbError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

// A bad command line ends in kUsage before the converter is called, so no file is touched. kFailed
// means that the conversion threw nv::DbError, and asking for help counts as success.
enum ExitCode { kOk = 0, kFailed = 1, kUsage = 2 };

// The text goes out as UTF-8 whatever the locale. The temporary byte array lives until fputs
// returns, so the pointer into it stays valid.
void print(FILE *to, const QString &text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fflush(to);
}

QString usage()
{
    return QStringLiteral("用法: norvane-dict [--codepage 代码页] 输入.mdb 输出.sqlite\n"
                          "把 Access 数据字典（Jet 3 或 Jet 4 的 .mdb 文件）转换为新的 SQLite 数据字典文件，\n"
                          "然后在 Server.INI 中把 MdbPath 指向它。\n"
                          "  --codepage 代码页  Jet 3 文件中文本的代码页，例如 936；缺省用文件记录的代码页\n"
                          "  -h, --help         显示本说明\n"
                          "输出文件不得已经存在：本工具不会覆盖任何文件。\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    // Help wins wherever it stands, even beside options that would be refused below.
    if (args.contains(QStringLiteral("-h")) || args.contains(QStringLiteral("--help"))) {
        print(stdout, usage());
        return kOk;
    }
    int codePage = 0;
    const int cpAt = args.indexOf(QStringLiteral("--codepage"));
    if (cpAt >= 0) {
        bool ok = false;
        // When the option comes last, ok stays false, so a missing value and a non-numeric one are
        // refused by the same test.
        codePage = cpAt + 1 < args.size() ? args[cpAt + 1].toInt(&ok) : 0;
        if (!ok || codePage <= 0) {
            print(stderr, QStringLiteral("错误: --codepage 需要一个正整数代码页，例如 936。\n\n") + usage());
            return kUsage;
        }
        // Dropping the option with its value leaves only the file names: "--codepage 936 a.mdb
        // b.sqlite" becomes two arguments. A second --codepage would stay and be refused as
        // unknown.
        args.remove(cpAt, 2);
    }
    for (const QString &a : std::as_const(args)) {
        // A lone "-" passes as a file name.
        if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            print(stderr, QStringLiteral("错误: 不认识的选项“%1”。\n\n").arg(a) + usage());
            return kUsage;
        }
    }
    if (args.size() != 2) {
        print(stderr, QStringLiteral("错误: 需要一个输入文件和一个输出文件。\n\n") + usage());
        return kUsage;
    }

    const QString input = args[0];
    const QString output = args[1];
    try {
        const nv::AccessTableCounts counts = nv::convertAccessToSqlite(input, output, codePage);
        qint64 total = 0;
        for (const auto &[table, rows] : counts) {
            print(stdout, QStringLiteral("%1\t%2\n").arg(table).arg(rows));
            total += rows;
        }
        print(stdout, QStringLiteral("已转换 %1 个表，共 %2 行，写入“%3”。\n")
                          .arg(counts.size())
                          .arg(total)
                          .arg(QFileInfo(output).absoluteFilePath()));
        return kOk;
    } catch (const nv::DbError &e) {
        print(stderr, QStringLiteral("错误: %1\n").arg(e.description()));
        return kFailed;
    }
}
