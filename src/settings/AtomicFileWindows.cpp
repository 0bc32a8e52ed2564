// Replacing a file on Windows: a new file beside it (CreateFileW, wide names:
// the ANSI code page may not hold the folder's name), FlushFileBuffers, then
// MoveFileExW over the old one with write-through. The new file takes the
// folder's inherited access list, as a file made there by the user would.
#include "settings/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <string>
#include <windows.h>

namespace nv {
namespace {

std::wstring wide(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

bool writeAll(HANDLE h, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD chunk = DWORD(std::min<qsizetype>(left, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(h, p, chunk, &written, nullptr) || written == 0)
            return false;
        p += written;
        left -= written;
    }
    return true;
}

} // namespace

bool replaceFileContents(const QString &path, const QByteArray &bytes, bool readOnly)
{
    // A link is followed: the file it names is replaced, the link stays.
    const QFileInfo info(path);
    const std::wstring target =
        wide(info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());

    const DWORD old = GetFileAttributesW(target.c_str());
    const bool existed = old != INVALID_FILE_ATTRIBUTES;
    if (existed && (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return false;
    // Clear the read-only mark of the old file for the time of the write
    // (MoveFileExW does not replace a read-only file).
    const bool cleared = existed && (old & FILE_ATTRIBUTE_READONLY) != 0 &&
                         SetFileAttributesW(target.c_str(), old & ~DWORD(FILE_ATTRIBUTE_READONLY));
    auto restore = [&] {
        if (cleared)
            SetFileAttributesW(target.c_str(), old);
    };

    std::wstring tmp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && h == INVALID_HANDLE_VALUE; ++attempt) {
        tmp = target + L"." + QString::number(QRandomGenerator::global()->generate(), 36).toStdWString();
        h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        restore();
        return false;
    }
    bool ok = writeAll(h, bytes) && FlushFileBuffers(h);
    ok = CloseHandle(h) && ok;
    // The old file's hidden mark stays; the read-only mark is the caller's choice.
    const DWORD kept = existed ? (old & FILE_ATTRIBUTE_HIDDEN) : 0;
    const DWORD attributes = kept | (readOnly ? FILE_ATTRIBUTE_READONLY : 0);
    if (ok && attributes != 0)
        ok = SetFileAttributesW(tmp.c_str(), attributes);
    if (ok)
        ok = MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        SetFileAttributesW(tmp.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(tmp.c_str());
        restore();
        return false;
    }
    return true;
}

} // namespace nv
