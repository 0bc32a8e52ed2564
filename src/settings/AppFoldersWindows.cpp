// The program's folders on Windows: the user's local application data
// (%LOCALAPPDATA%\Norvane), which the installer's shortcut passes as the
// application folder and the program fills from the installed folder on
// first start, as the Linux package's launcher does.
#include "settings/AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace nv {

QString userFolder()
{
    // GenericDataLocation is the user's %LOCALAPPDATA% on Windows.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Norvane"));
}

QString appFolderMadeOnFirstStart()
{
    return userFolder();
}

QString seedAppFolder(const QString &folder)
{
    const QDir installed(QCoreApplication::applicationDirPath());
    const QDir target(folder);
    if (QFileInfo(installed.absolutePath()) == QFileInfo(target.absolutePath()))
        return {};
    QStringList failed;
    const QFileInfoList files = installed.entryInfoList({QStringLiteral("Server.INI"), QStringLiteral("Readme.txt"),
                                                         QStringLiteral("*.sqlite"), QStringLiteral("*.mdb")},
                                                        QDir::Files);
    for (const QFileInfo &f : files) {
        const QString to = target.filePath(f.fileName());
        if (QFileInfo::exists(to))
            continue; // the user's own copy stays
        if (!QFile::copy(f.absoluteFilePath(), to))
            failed << QDir::toNativeSeparators(to);
    }
    return failed.join(u'\n');
}

} // namespace nv
