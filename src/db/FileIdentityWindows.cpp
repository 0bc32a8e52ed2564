#include "db/FileIdentity.h"

#include <QDir>

#include "db/WinApi.h"

namespace nv {

FileIdentity fileIdentity(const QString &path)
{
    FileIdentity id;
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // Opened for its attributes only, sharing everything: an open database
    // file (SQLite holds it) is looked at without disturbing anyone.
    HANDLE h = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return id;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    const bool disk = GetFileType(h) == FILE_TYPE_DISK;
    CloseHandle(h);
    if (!ok)
        return id;
    id.exists = true;
    id.regular = disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    id.device = quint64(info.dwVolumeSerialNumber);
    id.index = (quint64(info.nFileIndexHigh) << 32) | quint64(info.nFileIndexLow);
    id.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return id;
}

} // namespace nv
