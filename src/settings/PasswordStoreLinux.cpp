// The stored password on Linux: a libsodium secret box under a random key of
// the current user, kept in the user's configuration folder with mode 0600 (a
// key file that others can reach, another user's, a link or anything but a
// regular file is never used). The form is the hexadecimal of nonce and box.
#include "settings/PasswordStore.h"

#include "settings/PrivateFile.h"
#include "settings/Settings.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nv::passwordstore {
namespace {

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

/// Reads the key from a file of the current user that nobody else can read.
/// The file is opened without following a link and without waiting on a
/// pipe, and its type is checked before anything is read from it.
/// Empty text when it was read; else why not (missing set when there is no file).
QString readKey(const QString &file, Key &key, bool &missing)
{
    missing = false;
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno != ELOOP) {
        missing = errno == ENOENT;
        return QStringLiteral("密钥文件“%1”无法打开（%2）").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat st {};
    QString problem;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        problem = QStringLiteral("密钥文件“%1”不是普通文件").arg(file);
    else if (st.st_uid != ::geteuid())
        problem = QStringLiteral("密钥文件“%1”属于另一个用户（uid %2），不属于当前用户（uid %3），不能使用。"
                                 "请删除它，程序会为当前用户生成新的密钥")
                      .arg(file)
                      .arg(st.st_uid)
                      .arg(::geteuid());
    else if ((st.st_mode & 077) != 0)
        problem = QStringLiteral("密钥文件“%1”其他用户也能访问（权限 %2），不能使用。请执行 chmod 600 \"%1\" "
                                 "使它只有本人能读写")
                      .arg(file)
                      .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
    if (problem.isEmpty()) {
        const ssize_t n = ::read(fd, key.data(), key.size());
        unsigned char extra;
        if (n != ssize_t(key.size()) || ::read(fd, &extra, 1) != 0)
            problem = QStringLiteral("密钥文件“%1”已损坏（长度不是 %2 字节）。请删除它，程序会生成新的密钥")
                          .arg(file)
                          .arg(key.size());
    }
    if (fd >= 0)
        ::close(fd);
    if (!problem.isEmpty())
        sodium_memzero(key.data(), key.size());
    return problem;
}

/// The user's key; created on first use when create is set. Empty text when
/// there is one, else why not.
QString userKey(Key &key, bool create)
{
    if (!sodiumReady())
        return QStringLiteral("加密库 libsodium 无法初始化");
    const QString file = keyFilePath();
    bool missing = false;
    const QString problem = readKey(file, key, missing);
    if (problem.isEmpty())
        return {};
    if (!create || !missing) // never replace a key: it would orphan stored passwords
        return problem;
    const QString folder = QFileInfo(file).absolutePath();
    if (!makePrivateFolder(folder).isEmpty())
        return QStringLiteral("无法建立密钥文件夹“%1”").arg(folder);
    const QByteArray path = QFile::encodeName(file);
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) // made by another run just now
            return readKey(file, key, missing);
        return QStringLiteral("无法建立密钥文件“%1”（%2）").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
    }
    randombytes_buf(key.data(), key.size());
    bool ok = ::write(fd, key.data(), key.size()) == ssize_t(key.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.constData());
        sodium_memzero(key.data(), key.size());
        return QStringLiteral("无法写入密钥文件“%1”").arg(file);
    }
    return {};
}

} // namespace

QString protect(const QByteArray &plain, QString &whyNot)
{
    Key key;
    if (const QString problem = userKey(key, true); !problem.isEmpty()) {
        whyNot = problem;
        return {}; // never store the password in clear
    }
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.data()),
                          plain.size(), nonce, key.data());
    sodium_memzero(key.data(), key.size());
    return QString::fromLatin1(box.toHex());
}

std::optional<QByteArray> open(const QString &stored)
{
    constexpr qsizetype minBytes = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    bool isHex = stored.size() % 2 == 0 && stored.size() > 2 * minBytes;
    for (QChar c : stored)
        isHex = isHex && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
    if (!isHex)
        return std::nullopt;
    Key key;
    if (!userKey(key, false).isEmpty())
        return std::nullopt;
    const QByteArray box = QByteArray::fromHex(stored.toLatin1());
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    QByteArray plain(box.size() - minBytes, '\0');
    const bool opened =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   box.size() - crypto_secretbox_NONCEBYTES, nonce, key.data()) == 0;
    sodium_memzero(key.data(), key.size());
    if (!opened)
        return std::nullopt;
    return plain;
}

} // namespace nv::passwordstore
