/*
 * Checks how the login password is turned into hexadecimal text, kept in the settings file and
 * read back. protectPassword seals it under a key file that it creates when there is none, and
 * unprotectPassword opens it again or returns its input unchanged. storePassword and
 * storedPassword work one level higher: they spread a long form over the keys Pwd, Pwd2 and so on,
 * and put it together again. Because text that cannot be opened counts as a plain password, older
 * files stay readable.
 */
#include "SettingsTestSupport.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace nv {
namespace {

using test::SettingsFolder;

class SettingsPasswordTest : public SettingsFolder {};

TEST_F(SettingsPasswordTest, ProtectedFormUnprotectsAndHidesThePassword)
{
    for (const QString &pw :
         {QStringLiteral("secret"), QStringLiteral("x"), QStringLiteral("口令 with ' and //"), QString(300, u'p')}) {
        const QString stored = protectPassword(pw);
        ASSERT_FALSE(stored.isEmpty());
        EXPECT_FALSE(stored.contains(pw)) << "never in clear";
        EXPECT_FALSE(stored.contains(QStringLiteral("//")));
        for (QChar c : stored)
            ASSERT_TRUE(QStringLiteral("0123456789abcdef").contains(c)) << "hexadecimal digits only";
        EXPECT_EQ(unprotectPassword(stored), pw);
        // Two protected forms of one password differ, so they can only be compared after
        // unprotecting both.
        EXPECT_NE(protectPassword(pw), stored) << "a fresh nonce each time";
    }
}

// The order matters: the read has to come before the first protectPassword call, which is what
// creates the key.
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

TEST_F(SettingsPasswordTest, ValuesThatDoNotUnprotectArePlainPasswords)
{
    // Sealed under the first key. The path is switched next, so this text meets a key that is
    // valid but not its own.
    const QString foreign = protectPassword(QStringLiteral("pw"));
    setKeyFilePath(dir.filePath(QStringLiteral("other-user/key")));
    protectPassword(QStringLiteral("make a second key"));
    QString tampered = protectPassword(QStringLiteral("abc"));
    // Picks a digit that is sure to differ from the last one, so the form keeps its length and
    // stays hexadecimal but no longer opens.
    tampered.back() = tampered.back() == u'0' ? u'1' : u'0';
    const QString cases[] = {
        QStringLiteral("secret"),
        QStringLiteral("abcdef"), // hexadecimal but too short
        QString(96, u'a'),        // long enough, but no valid box
        foreign,                  // another user's key
        QStringLiteral("GGGG") + QString(92, u'0'),
        tampered,  // changed by hand
        QString(), // empty means no password
    };
    for (const QString &c : cases)
        EXPECT_EQ(unprotectPassword(c), c) << c.toStdString();
    // An empty password is not sealed at all; otherwise an empty value in the file could not mean
    // "no password".
    EXPECT_EQ(protectPassword(QString()), QString());
}

TEST_F(SettingsPasswordTest, ClearTextPasswordOfAnOlderFileIsStoredProtectedAfterTheNextWrite)
{
    writeBytes(ini(), "[Password]\r\nPwd=oldpass\r\n");
    // The section is asked for as "PassWord" but written "[Password]": names are matched without
    // regard to case.
    const QString read = unprotectPassword(readSetting(QStringLiteral("PassWord"), QStringLiteral("Pwd"), QString()));
    EXPECT_EQ(read, QStringLiteral("oldpass"));

    writeSetting(QStringLiteral("Password"), QStringLiteral("Pwd"), protectPassword(read));
    const QByteArray file = readBytes(ini());
    EXPECT_FALSE(file.contains("oldpass"));
    EXPECT_TRUE(file.startsWith("[Password]\r\nPwd="));
    EXPECT_EQ(unprotectPassword(readSetting(QStringLiteral("PassWord"), QStringLiteral("Pwd"), QString())),
              QStringLiteral("oldpass"));
}

TEST_F(SettingsPasswordTest, LongProtectedFormGoesOnInNumberedKeysAndShorterOnesEmptyThem)
{
    // Reads the file afresh on each call. contains() tells a key that was emptied from one that
    // was never written, and looking as far as Pwd8 would show pieces beyond the four expected.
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
        int pieces;       // keys holding a piece
        int emptied;      // keys of an earlier form emptied after them
    } cases[] = {
        {QString(128, QChar(0x4E2D)), 4, 0},  // 40 + 384 bytes: 848 hexadecimal digits
        {QString(30, QChar(0x53E3)), 2, 2},   // 40 + 90 bytes: 260 digits
        {QStringLiteral("short"), 1, 3},
        {QString(), 1, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password.size());
        // An empty result means the password was stored.
        ASSERT_EQ(storePassword(c.password), QString());
        const QStringList stored = pieces();
        ASSERT_EQ(stored.size(), c.pieces + c.emptied);
        for (int i = 0; i < stored.size(); ++i) {
            // With no password, Pwd itself counts as the one piece and is empty as well.
            EXPECT_EQ(stored[i].isEmpty(), i >= c.pieces || c.password.isEmpty()) << i;
            EXPECT_LE(stored[i].size(), 254) << i;
        }
        // The pieces are cuts of one sealed form, so they are joined before unprotecting.
        EXPECT_EQ(unprotectPassword(stored.mid(0, c.pieces).join(QString())), c.password);
        EXPECT_EQ(storedPassword(ProfileSnapshot(ini())), c.password);
        // Only the password's section changes.
        EXPECT_TRUE(readBytes(ini()).startsWith("[Server]\r\nServer=s\r\n[Password]\r\nPwd="));
        EXPECT_TRUE(readBytes(ini()).endsWith("[Soft]\r\nSoft=x\r\n"));
    }
}

TEST_F(SettingsPasswordTest, PiecesThatDoNotUnprotectLeavePwdAsAPlainPassword)
{
    // 40 + 100 bytes make 280 digits, just enough to need a second key.
    ASSERT_EQ(storePassword(QString(100, u'x')), QString());
    const QString first = readSetting(QStringLiteral("Password"), QStringLiteral("Pwd"), {});
    const QString second = readSetting(QStringLiteral("Password"), QStringLiteral("Pwd2"), {});
    ASSERT_FALSE(second.isEmpty());
    QString tampered = second;
    tampered.back() = tampered.back() == u'0' ? u'1' : u'0';
    // The joined pieces count only if they open as a whole; otherwise Pwd is taken alone, and may
    // itself be a protected form, as in the last case. With Pwd2 missing, Pwd3 holds the right
    // continuation, yet it must not be joined across the gap.
    const struct {
        const char *label;
        QByteArray section;
        QString expected;
    } cases[] = {
        {"a plain password with a stray piece", "Pwd=plain\r\nPwd2=" + second.toLatin1(), QStringLiteral("plain")},
        {"a piece changed by hand", "Pwd=" + first.toLatin1() + "\r\nPwd2=" + tampered.toLatin1(), first},
        {"the second piece missing", "Pwd=" + first.toLatin1() + "\r\nPwd3=" + second.toLatin1(), first},
        {"a short protected form with a stray piece",
         "Pwd=" + protectPassword(QStringLiteral("pw")).toLatin1() + "\r\nPwd2=" + second.toLatin1(), QStringLiteral("pw")},
    };
    for (const auto &c : cases) {
        // Replaces the whole file, so no piece is carried over from the case before.
        writeBytes(ini(), "[Password]\r\n" + c.section + "\r\n");
        EXPECT_EQ(storedPassword(ProfileSnapshot(ini())), c.expected) << c.label;
    }
}

} // namespace
} // namespace nv
