// The program's folders on Linux: the XDG configuration folder; the package's
// launcher (assets/norvane-launch) makes and fills the user's application folder.
#include "settings/AppFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace nv {

QString userFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("norvane"));
}

QString appFolderMadeOnFirstStart()
{
    return {};
}

QString seedAppFolder(const QString &)
{
    return {};
}

} // namespace nv
