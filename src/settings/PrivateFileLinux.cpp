// Private files on Linux: the folder 0700, the file 0600 and the current
// user's, opened without following a link (O_NOFOLLOW) and without waiting
// on a pipe (O_NONBLOCK) before its type is known.
#include "settings/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nv {
namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

/// Why the open file is not a regular file of the current user; empty when it is.
QString notTheUsers(int fd, const QString &path, struct stat &st)
{
    if (::fstat(fd, &st) != 0)
        return QStringLiteral("“%1”无法读取（%2）").arg(native(path), systemError(errno));
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("“%1”不是普通文件，不能使用").arg(native(path));
    if (st.st_uid != ::geteuid())
        return QStringLiteral("“%1”属于另一个用户（uid %2），不属于当前用户（uid %3），不能使用")
            .arg(native(path))
            .arg(st.st_uid)
            .arg(::geteuid());
    return {};
}

QString cannotOpen(const QString &path, int err)
{
    if (err == ELOOP) // O_NOFOLLOW met a link
        return QStringLiteral("“%1”是一个链接，不是普通文件，不能使用。请删除这个链接").arg(native(path));
    if (err == EISDIR)
        return QStringLiteral("“%1”不是普通文件，不能使用").arg(native(path));
    return QStringLiteral("“%1”无法打开（%2）").arg(native(path), systemError(err));
}

} // namespace

QString makePrivateFolder(const QString &folder)
{
    const bool newFolder = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        return QStringLiteral("无法建立文件夹“%1”").arg(native(folder));
    if (newFolder) // a folder of our own is private too; an existing one is left as it is
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    return {};
}

QString preparePrivateFile(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return cannotOpen(path, errno);
    struct stat st {};
    QString problem = notTheUsers(fd, path, st);
    if (problem.isEmpty() && (st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)
        problem = QStringLiteral("“%1”无法设为只有本人能读写（%2）").arg(native(path), systemError(errno));
    ::close(fd);
    return problem;
}

QString checkPrivateFile(const QString &path, bool *missing)
{
    if (missing)
        *missing = false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (missing)
            *missing = errno == ENOENT;
        return cannotOpen(path, errno);
    }
    struct stat st {};
    QString problem = notTheUsers(fd, path, st);
    if (problem.isEmpty() && (st.st_mode & 077) != 0)
        problem =
            QStringLiteral("“%1”其他用户也能访问（权限 %2），不能使用。请执行 chmod 600 \"%1\" 使它只有本人能读写")
                .arg(native(path))
                .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
    ::close(fd);
    return problem;
}

} // namespace nv
