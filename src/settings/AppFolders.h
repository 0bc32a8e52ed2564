#pragma once

#include <QString>

// The program's folders, one file per system beside AppFolders.cpp for what
// differs (the user's folder, the first start of a user's application folder).

namespace nv {

/// The application folder (Server.INI, the dictionaries, the notice file):
/// the folder of the executable, unless the program was started with another
/// (--app-dir, AppFolderArgument.h) or a test or tool has set another.
QString appFolder();
void setAppFolder(const QString &folder);

/// The user's own folder for the program's private files (the edit journal;
/// on Linux the password key too). Linux: ${XDG_CONFIG_HOME:-~/.config}/norvane;
/// Windows: %LOCALAPPDATA%\Norvane (the application folder that the
/// installer's shortcut names as well).
QString userFolder();

/// The application folder the program makes itself on first start when
/// --app-dir names it and it is missing: Windows userFolder(); none on Linux
/// (empty), where the package's launcher makes the user's folder.
QString appFolderMadeOnFirstStart();

/// Fills a user's application folder from the installed one (the
/// executable's folder) with the Server.INI, Readme.txt, *.sqlite and *.mdb
/// it lacks; a file already there is never replaced. Windows only: on Linux
/// the package's launcher has done it, and nothing happens here. Returns the
/// files that could not be copied, one per line, empty when all were.
QString seedAppFolder(const QString &folder);

} // namespace nv
