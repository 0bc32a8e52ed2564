// The norvane-dict converter, run as the user runs it.

#include "db/AccessImport.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString fixture(const QString &name)
{
    return nv::test::fixturesDir() + QStringLiteral("/jet/") + name;
}

struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

// Starts the built converter as a separate process and hands back its exit code and both output
// streams decoded as UTF-8. The checks in here are EXPECTs, so a missing program or a run longer
// than 120000 ms marks the test failed but still returns, and the caller's own checks then run on
// whatever was collected.
ToolRun runTool(const QStringList &args)
{
    const QString program = nv::test::builtProgram(QStringLiteral(NORVANE_DICT_FILE_NAME));
    EXPECT_TRUE(QFile::exists(program)) << program.toStdString();
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    QString out = QString::fromUtf8(p.readAllStandardOutput()), err = QString::fromUtf8(p.readAllStandardError());
#ifdef _WIN32
    // A console program's text output ends its lines with CR LF there.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    err.replace(QLatin1String("\r\n"), QLatin1String("\n"));
#endif
    return {p.exitCode(), out, err};
}

// Hidden files are listed too, so a leftover whose name starts with a dot would also break the
// comparisons made with this list.
QStringList filesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
}

TEST(NorvaneDict, ConvertsAndListsEveryTableWithItsRows)
{
    QTemporaryDir dir;
    // The Chinese name also checks that a path outside ASCII survives the command line and the
    // creation of the file.
    const QString out = dir.filePath(QString::fromUtf8("字典.sqlite"));
    const ToolRun r = runTool({fixture("jet3-northwind.mdb"), out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList expected = {"Order Details\t2155", "Orders\t830",   "Products\t77",
                                  "Shippers\t3",         "Categories\t8", "Customers\t91",
                                  "Employees\t9",        "Suppliers\t29", QString::fromUtf8("Umsätze\t830")};
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // One line per table, name and row count parted by a tab, plus a closing summary line. This
    // must be an ASSERT, since lines.last() below needs a list that is not empty.
    ASSERT_EQ(lines.size(), expected.size() + 1) << r.out.toStdString();
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    EXPECT_TRUE(lines.last().contains(QString::fromUtf8("9 个表"))) << lines.last().toStdString();
    EXPECT_TRUE(nv::isSqliteFile(out));
    EXPECT_EQ(filesIn(dir), QStringList{QString::fromUtf8("字典.sqlite")});
}

TEST(NorvaneDict, ReadsJet3TextInTheCodePageGiven)
{
    QTemporaryDir dir;
    const ToolRun r = runTool({"--codepage", "936", fixture("jet3-northwind.mdb"), dir.filePath("gbk.sqlite")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // In code page 1252 the name holds the bytes E4 74 for "ät". Read as 936 those two bytes form
    // one double-byte character, so the "t" disappears into it and "ze" follows directly.
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("Ums\xe9\x8b\x9e"
                                                 "ze\t830")))
        << r.out.toStdString();
}

TEST(NorvaneDict, RefusesToOverwriteAnExistingFile)
{
    QTemporaryDir dir;
    QFile existing(dir.filePath("dict.sqlite"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the user's dictionary");
    existing.close();

    // The input is a good database, so the existing output file is the only reason left for the
    // run to fail.
    const ToolRun r = runTool({fixture("jet4-dates.mdb"), existing.fileName()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("已经存在"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "the user's dictionary");
    EXPECT_EQ(filesIn(dir), QStringList{"dict.sqlite"});
}

TEST(NorvaneDict, BadInputGetsAClearMessageAndNoOutput)
{
    QTemporaryDir dir;
    QFile text(dir.filePath("notes.mdb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an Access database\n");
    text.close();

    // Three ways an input can fail, each with its own message: no such file, a file of another
    // kind, and a directory in place of a file.
    const struct {
        QString input;
        const char *message;
    } cases[] = {
        {dir.filePath("missing.mdb"), "找不到"},
        {text.fileName(), "不是 Access"},
        {dir.path(), "无法读取"},
    };
    for (const auto &c : cases) {
        const ToolRun r = runTool({c.input, dir.filePath("out.sqlite")});
        EXPECT_EQ(r.exitCode, 1) << c.input.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.input)) << r.err.toStdString();
    }
    // All the runs name the same out.sqlite, so one listing after the loop shows that none of them
    // left it behind.
    EXPECT_EQ(filesIn(dir), QStringList{"notes.mdb"});
}

TEST(NorvaneDict, WrongArgumentsShowTheUsage)
{
    QTemporaryDir dir;
    const QString in = fixture("jet4-dates.mdb");
    const QString a = dir.filePath("a.sqlite");
    // Too few paths, too many, an unknown option, and a code page that is absent, not a number or
    // placed last.
    const QList<QStringList> cases = {
        {},
        {in},
        {in, a, dir.filePath("b.sqlite")},
        {"--force", in, a},
        {"--codepage", in, a},
        {"--codepage", "x", in, a},
        {in, a, "--codepage"},
    };
    // Exit code 2 keeps a wrong command line apart from a conversion that failed, which gives 1.
    for (const QStringList &args : cases) {
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8("用法: norvane-dict"))) << r.err.toStdString();
    }
    EXPECT_TRUE(filesIn(dir).isEmpty());
    // Usage that was asked for is a success and goes to standard output, while the cases above get
    // it on standard error.
    const ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QString::fromUtf8("用法: norvane-dict"))) << help.out.toStdString();
}

} // namespace
