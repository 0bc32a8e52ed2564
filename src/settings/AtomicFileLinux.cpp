// Replacing a file on Linux: mkstemp in the same folder, fsync, fchmod, rename
// over the old file, fsync of the folder.
#include "settings/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nv {
namespace {

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

void syncFolder(const QByteArray &folder)
{
    int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool replaceFileContents(const QString &path, const QByteArray &bytes, bool readOnly)
{
    // A link is followed: the file it names is replaced, the link stays.
    const QFileInfo info(path);
    const QFileInfo real(info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
    const QByteArray target = QFile::encodeName(real.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(real.absolutePath());

    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode))
        return false;
    mode_t mode = existed ? (old.st_mode & 07777) : mode_t(0644);
    // Clear the read-only mark of the old file for the time of the write.
    const bool cleared = existed && (old.st_mode & S_IWUSR) == 0 && ::chmod(target.constData(), mode | S_IWUSR) == 0;
    auto restore = [&] {
        if (cleared)
            ::chmod(target.constData(), mode);
    };

    QByteArray tmp = target + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        restore();
        return false;
    }
    const mode_t finalMode = readOnly ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0 && ::fchmod(fd, finalMode) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(tmp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(tmp.constData());
        restore();
        return false;
    }
    syncFolder(folder);
    return true;
}

} // namespace nv
