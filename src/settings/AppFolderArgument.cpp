/*
 * Turns the command line into a folder, an error text or a help request. The loop ends at the
 * first error, and a folder given by either spelling goes through checkFolder, which sets its out
 * parameter only when it returns empty text.
 */
#include "settings/AppFolderArgument.h"

#include "settings/AppFolders.h"

#include <QDir>
#include <QFileInfo>

namespace nv {

namespace {

const QString Option = QStringLiteral("--app-dir");

/// The folder as the program will use it, or the reason it cannot.
QString checkFolder(const QString &given, QString &folder)
{
    if (given.isEmpty())
        return QStringLiteral("错误: %1 需要一个文件夹。").arg(Option);
    // The user's own folder that the installer's shortcut names is made on first start.
    if (const QString own = appFolderMadeOnFirstStart();
        !own.isEmpty() && !QFileInfo::exists(given) &&
        QDir::cleanPath(QFileInfo(given).absoluteFilePath()).compare(QDir::cleanPath(own), Qt::CaseInsensitive) == 0)
        QDir().mkpath(given);
    // Built after the mkpath above, so a folder just made counts as existing and one that could
    // not be made is reported as missing.
    const QFileInfo info(given);
    if (!info.exists())
        return QStringLiteral("错误: 应用程序文件夹“%1”不存在。").arg(given);
    if (!info.isDir())
        return QStringLiteral("错误: “%1”不是文件夹。").arg(given);
    if (!info.isReadable() || !info.isExecutable())
        return QStringLiteral("错误: 无法读取应用程序文件夹“%1”。").arg(given);
    folder = QDir::cleanPath(info.absoluteFilePath());
    return {};
}

} // namespace

AppFolderArgument appFolderArgument(const QStringList &arguments)
{
    AppFolderArgument out;
    bool seen = false;
    for (qsizetype i = 0; i < arguments.size() && out.error.isEmpty(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            out.help = true;
            continue;
        }
        QString given;
        if (a == Option) {
            // The next argument is taken whatever it looks like, so "--app-dir -h" names a folder
            // "-h"; ++i keeps the loop from reading it again.
            given = i + 1 < arguments.size() ? arguments[++i] : QString();
        } else if (a.startsWith(Option + u'=')) {
            given = a.mid(Option.size() + 1);
        } else {
            out.error = QStringLiteral("错误: 不认识的参数“%1”。").arg(a);
            break;
        }
        // Refused before checkFolder runs, so a second folder is neither created nor put in place
        // of the first.
        if (seen) {
            out.error = QStringLiteral("错误: %1 只能给一次。").arg(Option);
            break;
        }
        seen = true;
        out.error = checkFolder(given, out.folder);
    }
    // An earlier folder may have passed before a later argument failed: "--app-dir /tmp x" ends
    // with the error and no folder.
    if (!out.error.isEmpty())
        out.folder.clear();
    return out;
}

QString appFolderUsage()
{
    return QStringLiteral("用法: norvane [--app-dir 文件夹]\n"
                          "  --app-dir 文件夹  应用程序文件夹：设置文件 Server.INI、数据字典和公告文件 Readme.txt\n"
                          "                    所在的文件夹，必须已经存在；缺省为程序所在的文件夹\n"
                          "  -h, --help        显示本说明\n");
}

} // namespace nv
