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
        EXPECT_NE(protectPassword(pw), stored) << "a fresh nonce each time";
    }
}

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
    const QString foreign = protectPassword(QStringLiteral("pw"));
    setKeyFilePath(dir.filePath(QStringLiteral("other-user/key")));
    protectPassword(QStringLiteral("make a second key"));
    QString tampered = protectPassword(QStringLiteral("abc"));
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
    EXPECT_EQ(protectPassword(QString()), QString());
}

TEST_F(SettingsPasswordTest, ClearTextPasswordOfAnOlderFileIsStoredProtectedAfterTheNextWrite)
{
    writeBytes(ini(), "[Password]\r\nPwd=oldpass\r\n");
    const QString read = unprotectPassword(readSetting(QStringLiteral("PassWord"), QStringLiteral("Pwd"), QString()));
    EXPECT_EQ(read, QStringLiteral("oldpass"));

    writeSetting(QStringLiteral("Password"), QStringLiteral("Pwd"), protectPassword(read));
    const QByteArray file = readBytes(ini());
    EXPECT_FALSE(file.contains("oldpass"));
    EXPECT_TRUE(file.startsWith("[Password]\r\nPwd="));
    EXPECT_EQ(unprotectPassword(readSetting(QStringLiteral("PassWord"), QStringLiteral("Pwd"), QString())),
              QStringLiteral("oldpass"));
}

} // namespace
} // namespace nv
