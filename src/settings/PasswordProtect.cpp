// The stored password: a libsodium secret box under a random key of the
// current user, kept in the user's configuration folder with mode 0600.
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nv {
namespace {

QString &keyFileOverride()
{
    static QString path;
    return path;
}

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool readKey(const QByteArray &path, Key &key)
{
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t n = ::read(fd, key.data(), key.size());
    unsigned char extra;
    const bool exact = n == ssize_t(key.size()) && ::read(fd, &extra, 1) == 0;
    ::close(fd);
    return exact;
}

/// The user's key; created on first use when create is set.
bool userKey(Key &key, bool create)
{
    if (!sodiumReady())
        return false;
    const QString file = keyFilePath();
    const QByteArray path = QFile::encodeName(file);
    if (readKey(path, key))
        return true;
    if (!create || QFileInfo::exists(file)) // never replace a key: it would orphan stored passwords
        return false;
    const QString folder = QFileInfo(file).absolutePath();
    const bool newFolder = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        return false;
    if (newFolder) // a folder of our own is private too; an existing one is left as it is
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST && readKey(path, key);
    randombytes_buf(key.data(), key.size());
    bool ok = ::write(fd, key.data(), key.size()) == ssize_t(key.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path.constData());
        sodium_memzero(key.data(), key.size());
    }
    return ok;
}

} // namespace

QString keyFilePath()
{
    if (!keyFileOverride().isEmpty())
        return keyFileOverride();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("norvane/key"));
}

void setKeyFilePath(const QString &path)
{
    keyFileOverride() = path;
}

QString protectPassword(const QString &password)
{
    if (password.isEmpty())
        return {};
    Key key;
    if (!userKey(key, true))
        return {}; // never store the password in clear
    const QByteArray plain = password.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.data()),
                          plain.size(), nonce, key.data());
    sodium_memzero(key.data(), key.size());
    return QString::fromLatin1(box.toHex());
}

QString unprotectPassword(const QString &stored)
{
    if (stored.isEmpty())
        return {};
    constexpr qsizetype minBytes = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    const QByteArray hex = stored.toLatin1();
    bool isHex = stored.size() % 2 == 0 && stored.size() > 2 * minBytes;
    for (QChar c : stored)
        isHex = isHex && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
    if (!isHex)
        return stored;
    Key key;
    if (!userKey(key, false))
        return stored;
    const QByteArray box = QByteArray::fromHex(hex);
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    QByteArray plain(box.size() - minBytes, '\0');
    const bool opened =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   box.size() - crypto_secretbox_NONCEBYTES, nonce, key.data()) == 0;
    sodium_memzero(key.data(), key.size());
    return opened ? QString::fromUtf8(plain) : stored;
}

} // namespace nv
