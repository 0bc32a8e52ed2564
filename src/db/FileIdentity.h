#pragma once

#include <QString>
#include <QtGlobal>

namespace nv {

/// What tells a file from another one put in its place, and whether it was
/// made read-only (FileIdentityLinux.cpp: stat's device and inode and its
/// write permission bits; FileIdentityWindows.cpp: the volume's serial
/// number, the file index and the read-only attribute, from
/// GetFileInformationByHandle on the wide file name).
struct FileIdentity {
    bool exists = false;
    bool regular = false; // a file, not a folder (nor a device)
    quint64 device = 0;
    quint64 index = 0;
    bool readOnly = false; // nobody may write to it
};

/// The identity of the file at path now; exists is false when there is none.
FileIdentity fileIdentity(const QString &path);

} // namespace nv
