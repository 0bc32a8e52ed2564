#pragma once

#include <QString>

// The user's private files (the edit journal; on Linux the password key too):
// one file per system beside this one. Linux: modes 0700/0600 and the owner's
// uid; Windows: an access list that names the current user alone and the
// owner's SID. Links are never followed: a private file that is a link is
// refused, as is anything but a regular file of the current user.

namespace nv {

/// Makes the folder (and those above it) when it is missing; a folder made
/// here is private (0700, or the user alone on Windows), one that is already
/// there is left as it is. Returns why it cannot be made, empty when it is there.
QString makePrivateFolder(const QString &folder);

/// Readies a private file of the user for reading and writing by name: made
/// private when missing; when it is there it must be a regular file (not a
/// link, folder, pipe or device) of the current user, and it is made private
/// (0600, or the user alone) if others could reach it. Returns why it cannot
/// be used, in words for the user (the file named), empty when it can.
QString preparePrivateFile(const QString &path);

/// Whether a file is a regular file of the current user that nobody else can
/// reach (no link followed): empty when it is, else why not (missing set when
/// there is no file). Nothing is changed.
QString checkPrivateFile(const QString &path, bool *missing = nullptr);

} // namespace nv
