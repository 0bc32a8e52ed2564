#include "SettingsTestSupport.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nv {
namespace {

using test::SettingsFolder;

class SettingsPasswordTest : public SettingsFolder {};

/// The digits of a stored form: on Linux the whole form (a libsodium box);
/// on Windows what follows the "dpapi:" that marks the system's own form.
QString formDigits(const QString &stored)
{
#ifdef _WIN32
    EXPECT_TRUE(stored.startsWith(QStringLiteral("dpapi:"))) << stored.toStdString();
    return stored.mid(6);
#else
    return stored;
#endif
}

TEST_F(SettingsPasswordTest, ProtectedFormUnprotectsAndHidesThePassword)
{
    for (const QString &pw :
         {QStringLiteral("secret"), QStringLiteral("x"), QStringLiteral("口令 with ' and //"), QString(300, u'p')}) {
        const QString stored = protectPassword(pw);
        ASSERT_FALSE(stored.isEmpty());
        EXPECT_FALSE(stored.contains(pw)) << "never in clear";
        EXPECT_FALSE(stored.contains(QStringLiteral("//")));
        for (QChar c : formDigits(stored))
            ASSERT_TRUE(QStringLiteral("0123456789abcdef").contains(c)) << "hexadecimal digits only";
        EXPECT_EQ(unprotectPassword(stored), pw);
        EXPECT_NE(protectPassword(pw), stored) << "a fresh nonce each time";
    }
}

#ifdef _WIN32
TEST_F(SettingsPasswordTest, TheUsersDataProtectionKeepsTheKeyAndNoKeyFileIsMade)
{
    const QString stored = protectPassword(QStringLiteral("pw"));
    ASSERT_TRUE(stored.startsWith(QStringLiteral("dpapi:"))) << stored.toStdString();
    EXPECT_EQ(unprotectPassword(stored), QStringLiteral("pw"));
    EXPECT_FALSE(QFileInfo::exists(keyFilePath()));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(keyFilePath()).absolutePath()));
    // The form does not depend on a key file: another key path opens it as well.
    setKeyFilePath(dir.filePath(QStringLiteral("elsewhere/key")));
    EXPECT_EQ(unprotectPassword(stored), QStringLiteral("pw"));
}
#else
TEST_F(SettingsPasswordTest, KeyFileIsCreatedPrivateOnFirstUse)
{
    EXPECT_FALSE(QFileInfo::exists(keyFilePath()));
    EXPECT_EQ(unprotectPassword(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_FALSE(QFileInfo::exists(keyFilePath())) << "reading does not create a key";
    protectPassword(QStringLiteral("pw"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFilePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
}

TEST_F(SettingsPasswordTest, AKeyFileThatIsNotARegularFileIsRefusedWithoutWaiting)
{
    const QString key = keyFilePath();
    const QByteArray name = QFile::encodeName(key);
    const QString other = dir.filePath(QStringLiteral("other/key"));
    const struct {
        const char *label;
        std::function<bool()> make;
    } cases[] = {
        // Opening a pipe for reading waits for a writer: it must never be opened so.
        {"a pipe", [&] { return ::mkfifo(name.constData(), 0600) == 0; }},
        // A link to a good key of the user's own is still not the key file.
        {"a link to a key",
         [&] {
             setKeyFilePath(other);
             const bool made = !protectPassword(QStringLiteral("x")).isEmpty();
             setKeyFilePath(key);
             return made && ::symlink(QFile::encodeName(other).constData(), name.constData()) == 0;
         }},
        {"a link to nowhere", [&] { return ::symlink("nowhere", name.constData()) == 0; }},
        {"a folder", [&] { return QDir().mkdir(key); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(key);
        QDir(key).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(key).absolutePath()));
        ASSERT_TRUE(c.make());
        // Waits for a call; one that waits on the pipe is let go by a writer that closes at once.
        const auto finishes = [&name](auto &call) {
            if (call.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
                return true;
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            call.wait();
            return false;
        };
        auto run = std::async(std::launch::async, [] {
            QString why;
            const QString stored = protectPassword(QStringLiteral("pw"), &why);
            return std::make_pair(stored, why);
        });
        if (!finishes(run)) {
            ADD_FAILURE() << "protectPassword waited on the key file";
            continue;
        }
        const auto [stored, why] = run.get();
        EXPECT_TRUE(stored.isEmpty()) << "never stored with a key that is not the key file";
        EXPECT_EQ(why, QString::fromUtf8("密钥文件“%1”不是普通文件").arg(key));
        // Reading a stored form does not wait on it or use it either.
        const QString form(96, u'a');
        auto read = std::async(std::launch::async, [&form] { return unprotectPassword(form); });
        if (!finishes(read)) {
            ADD_FAILURE() << "unprotectPassword waited on the key file";
            continue;
        }
        EXPECT_EQ(read.get(), form);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("config/norvane/nowhere"))));
    }
    QFile::remove(key);
    QDir(key).removeRecursively();
}
#endif

TEST_F(SettingsPasswordTest, ValuesThatDoNotUnprotectArePlainPasswords)
{
#ifdef _WIN32
    // The other system's form (a libsodium box in hexadecimal) and a form of no user's.
    const QString foreign = QString(96, u'a');
    const QString noUsers = QStringLiteral("dpapi:") + QString(400, u'0');
#else
    const QString foreign = protectPassword(QStringLiteral("pw"));
    setKeyFilePath(dir.filePath(QStringLiteral("other-user/key")));
    protectPassword(QStringLiteral("make a second key"));
    const QString noUsers = QStringLiteral("dpapi:") + protectPassword(QStringLiteral("pw"));
#endif
    QString tampered = protectPassword(QStringLiteral("abc"));
    ASSERT_FALSE(tampered.isEmpty());
    tampered.back() = tampered.back() == u'0' ? u'1' : u'0';
    const QString cases[] = {
        QStringLiteral("secret"),
        QStringLiteral("abcdef"),    // hexadecimal but too short
        QString(96, u'a'),           // long enough, but no valid box
        foreign,                     // another user's key, or the other system's form
        noUsers,                     // the other system's form, or one no key opens
        QStringLiteral("dpapi:"),    // the mark alone
        QStringLiteral("dpapi:abc"), // not whole bytes
        QStringLiteral("GGGG") + QString(92, u'0'),
        tampered,  // changed by hand
        QString(), // empty means no password
    };
    for (const QString &c : cases)
        EXPECT_EQ(unprotectPassword(c), c) << c.toStdString();
    EXPECT_EQ(protectPassword(QString()), QString());
}

TEST_F(SettingsPasswordTest, ClearTextPasswordOfAnOlderFileIsStoredProtectedAfterTheNextWrite)
{
    writeBytes(ini(), "[Password]\r\nPwd=oldpass\r\n");
    const QString read = unprotectPassword(readSetting(QStringLiteral("PassWord"), QStringLiteral("Pwd"), QString()));
    EXPECT_EQ(read, QStringLiteral("oldpass"));

#ifdef _WIN32
    // The system's form takes more than one value (Pwd, Pwd2, ...) whatever the password.
    ASSERT_EQ(storePassword(read), QString());
    EXPECT_EQ(storedPassword(ProfileSnapshot(ini())), QStringLiteral("oldpass"));
#else
    writeSetting(QStringLiteral("Password"), QStringLiteral("Pwd"), protectPassword(read));
    EXPECT_EQ(unprotectPassword(readSetting(QStringLiteral("PassWord"), QStringLiteral("Pwd"), QString())),
              QStringLiteral("oldpass"));
#endif
    const QByteArray file = readBytes(ini());
    EXPECT_FALSE(file.contains("oldpass"));
    EXPECT_TRUE(file.startsWith("[Password]\r\nPwd="));
}

TEST_F(SettingsPasswordTest, LongProtectedFormGoesOnInNumberedKeysAndShorterOnesEmptyThem)
{
    auto pieces = [this] {
        QStringList out;
        const ProfileSnapshot settings(ini());
        for (int n = 1; n <= 8; ++n) {
            const QString key = n == 1 ? QStringLiteral("Pwd") : QStringLiteral("Pwd%1").arg(n);
            if (settings.contains(QStringLiteral("PassWord"), key))
                out << settings.value(QStringLiteral("PassWord"), key);
        }
        return out;
    };
    writeBytes(ini(), "[Server]\r\nServer=s\r\n[Password]\r\nPwd=old\r\n[Soft]\r\nSoft=x\r\n");
    const struct {
        QString password;
        int pieces;  // keys holding a piece
        int emptied; // keys of an earlier form emptied after them
    } cases[] = {
        {QString(128, QChar(0x4E2D)), 4, 0}, // 40 + 384 bytes: 848 hexadecimal digits
        {QString(30, QChar(0x53E3)), 2, 2},  // 40 + 90 bytes: 260 digits
        {QStringLiteral("short"), 1, 3},
        {QString(), 1, 3},
    };
    int keys = 1; // Pwd=old
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password.size());
#ifdef _WIN32
        // The system's form has a length of its own: as many pieces as it takes.
        const int formPieces = std::max(1, int((protectPassword(c.password).size() + 253) / 254));
        keys = std::max(keys, formPieces);
#else
        const int formPieces = c.pieces;
        keys = c.pieces + c.emptied;
#endif
        ASSERT_EQ(storePassword(c.password), QString());
        const QStringList stored = pieces();
        ASSERT_EQ(stored.size(), keys);
        for (int i = 0; i < stored.size(); ++i) {
            EXPECT_EQ(stored[i].isEmpty(), i >= formPieces || c.password.isEmpty()) << i;
            EXPECT_LE(stored[i].size(), 254) << i;
        }
        EXPECT_EQ(unprotectPassword(stored.mid(0, formPieces).join(QString())), c.password);
        EXPECT_EQ(storedPassword(ProfileSnapshot(ini())), c.password);
        // Only the password's section changes.
        EXPECT_TRUE(readBytes(ini()).startsWith("[Server]\r\nServer=s\r\n[Password]\r\nPwd="));
        EXPECT_TRUE(readBytes(ini()).endsWith("[Soft]\r\nSoft=x\r\n"));
    }
}

TEST_F(SettingsPasswordTest, PiecesThatDoNotUnprotectLeavePwdAsAPlainPassword)
{
    ASSERT_EQ(storePassword(QString(100, u'x')), QString());
    const QString first = readSetting(QStringLiteral("Password"), QStringLiteral("Pwd"), {});
    const QString second = readSetting(QStringLiteral("Password"), QStringLiteral("Pwd2"), {});
    ASSERT_FALSE(second.isEmpty());
    QString tampered = second;
    tampered.back() = tampered.back() == u'0' ? u'1' : u'0';
    const struct {
        const char *label;
        QByteArray section;
        QString expected;
    } cases[] = {
        {"a plain password with a stray piece", "Pwd=plain\r\nPwd2=" + second.toLatin1(), QStringLiteral("plain")},
        {"a piece changed by hand", "Pwd=" + first.toLatin1() + "\r\nPwd2=" + tampered.toLatin1(), first},
        {"the second piece missing", "Pwd=" + first.toLatin1() + "\r\nPwd3=" + second.toLatin1(), first},
#ifndef _WIN32 // the system's form on Windows never fits one value
        {"a short protected form with a stray piece",
         "Pwd=" + protectPassword(QStringLiteral("pw")).toLatin1() + "\r\nPwd2=" + second.toLatin1(),
         QStringLiteral("pw")},
#endif
    };
    for (const auto &c : cases) {
        writeBytes(ini(), "[Password]\r\n" + c.section + "\r\n");
        EXPECT_EQ(storedPassword(ProfileSnapshot(ini())), c.expected) << c.label;
    }
}

} // namespace
} // namespace nv
