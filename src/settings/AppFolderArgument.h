#pragma once

#include <QString>
#include <QStringList>

namespace nv {

/// What the command line says about the application folder (the folder of
/// Server.INI, the dictionaries and the notice file).
struct AppFolderArgument {
    /// The folder of "--app-dir DIR" or "--app-dir=DIR", absolute and
    /// clean; empty without the option (the executable's folder applies).
    QString folder;
    /// The message for a command line the program does not take: an
    /// unknown argument, the option twice or without a folder, a folder that
    /// does not exist or is not a folder. Nothing is created for it, except
    /// the folder appFolderMadeOnFirstStart() names (AppFolders.h).
    QString error;
    /// "-h" or "--help": show usage() and end.
    bool help = false;
};

/// Reads the arguments after the program's name.
AppFolderArgument appFolderArgument(const QStringList &arguments);
/// The program's usage text.
QString appFolderUsage();

} // namespace nv
