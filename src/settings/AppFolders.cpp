/*
 * Keeps one process-wide folder that, while not empty, stands in for the executable's folder.
 */
#include "settings/AppFolders.h"

#include <QCoreApplication>

namespace nv {
namespace {

QString &appFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString appFolder()
{
    if (!appFolderOverride().isEmpty())
        return appFolderOverride();
    return QCoreApplication::applicationDirPath();
}

void setAppFolder(const QString &folder)
{
    // An empty folder ends the override.
    appFolderOverride() = folder;
}

} // namespace nv
