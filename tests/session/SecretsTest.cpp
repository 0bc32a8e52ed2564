// The login password stays secret: never in Server.INI in clear text, the
// key private, a key that does not fit giving no clue, and no message box,
// log line or database error that shows it.
#include "LoginTestSupport.h"

#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/DbError.h"
#include "text/Encoding.h"

#include <QFileInfo>
#include <QMutex>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

using namespace nv;
using namespace nv::test;

namespace {

const QString Secret = QStringLiteral("S3cr3t;x");

/// Every Qt log line written while it lives.
class LogCapture {
public:
    LogCapture() { m_previous = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList lines()
    {
        QMutexLocker lock(&mutex());
        return store();
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &store()
    {
        static QStringList s;
        return s;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        QMutexLocker lock(&mutex());
        store() << text;
    }
    QtMessageHandler m_previous;
};

/// The forms a stored password could take and still be read by anyone.
QList<QByteArray> clearForms(const QString &password)
{
    const QByteArray utf8 = password.toUtf8();
    return {utf8,
            toCp936(password),
            utf8.toHex(),
            utf8.toHex().toUpper(),
            utf8.toBase64(),
            QByteArray(reinterpret_cast<const char *>(password.utf16()), password.size() * 2)};
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

class Secrets : public DemoFolder {
protected:
    QString keyFile() const { return keyFilePath(); }

    /// Connects and confirms with the password typed.
    void confirmWith(const QString &password)
    {
        LoginDriver d(shell());
        d.edit("txtPwd")->setText(password);
        d.connectClick();
        ASSERT_TRUE(d.panel("PicZT")->isVisible()) << seam.lastText().toStdString();
        d.okClick();
        ASSERT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
        closeWindows();
    }
    /// Connects and confirms with a key file that must not be used: the login
    /// goes on, the password is not stored, and one message says why.
    void confirmRefusingTheKey(const QString &password, const QString &reason)
    {
        seam.messages.clear();
        LoginDriver d(shell());
        d.edit("txtPwd")->setText(password);
        d.connectClick();
        ASSERT_TRUE(d.panel("PicZT")->isVisible()) << seam.lastText().toStdString();
        d.okClick();
        ASSERT_EQ(seam.messages.size(), 1u);
        const ui::Message &m = seam.messages[0];
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("口令没有保存"))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(keyFile())) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(reason)) << m.text.toStdString();
        EXPECT_EQ(m.icon, ui::Icon::Exclamation);
        EXPECT_FALSE(m.text.contains(password));
        seam.messages.clear();
        EXPECT_EQ(openWindows<MainWindow>().size(), 1); // the login itself goes on
        closeWindows();
        const ProfileSnapshot settings(settingsPath());
        EXPECT_TRUE(settings.value(QStringLiteral("Password"), QStringLiteral("Pwd")).isEmpty());
        EXPECT_TRUE(storedPassword(settings).isEmpty());
    }
    void expectNotInClear(const QString &password)
    {
        const QByteArray ini = bytes(settingsPath());
        ASSERT_FALSE(ini.isEmpty());
        for (const QByteArray &form : clearForms(password))
            EXPECT_FALSE(ini.contains(form)) << form.toStdString() << " in\n" << ini.toStdString();
    }
    void expectNoMessageShows(const QString &password)
    {
        for (const auto &m : seam.messages)
            EXPECT_FALSE(m.text.contains(password) || m.title.contains(password)) << m.text.toStdString();
        for (const QString &line : LogCapture::lines())
            EXPECT_FALSE(line.contains(password)) << line.toStdString();
    }

    LogCapture log;
};

TEST_F(Secrets, ConfirmedLoginStoresThePasswordProtectedUnderAPrivateKey)
{
    confirmWith(Secret);
    expectNotInClear(Secret);
    const QString stored = readSetting(QStringLiteral("Password"), QStringLiteral("Pwd"), {});
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_EQ(savedPassword(), Secret);
#ifdef _WIN32
    // The user's data protection holds the key: no key file is made.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("dpapi:"))) << stored.toStdString();
    EXPECT_FALSE(QFileInfo::exists(keyFile()));
#else
    ASSERT_TRUE(QFileInfo::exists(keyFile()));
    EXPECT_EQ(modeOf(keyFile()), mode_t(0600));
    EXPECT_EQ(modeOf(QFileInfo(keyFile()).absolutePath()), mode_t(0700));
#endif
    EXPECT_EQ(modeOf(settingsPath()) & 0222, mode_t(0)); // read-only between writes

    // A second login with a password of many forms: still never in clear.
    for (const QString &pw :
         {QStringLiteral("密码;{}='\"x"), QStringLiteral("  spaced  "), QStringLiteral("//slash")}) {
        confirmWith(pw);
        expectNotInClear(pw.trimmed());
        EXPECT_EQ(savedPassword(), pw) << pw.toStdString();
    }
    LoginDriver again(shell());
    EXPECT_EQ(again.edit("txtPwd")->text(), QStringLiteral("//slash"));
    expectNoMessageShows(Secret);
}

TEST_F(Secrets, WrongOrMissingKeyFallsBackWithoutShowingThePassword)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps no key file: the user's data protection (DPAPI) holds the key";
#endif
    confirmWith(Secret);
    const QString stored = readSetting(QStringLiteral("Password"), QStringLiteral("Pwd"), {});

    // Another user's key (same size): the stored text is taken as a plain
    // password, which is nothing like the real one.
    QByteArray other(32, '\x5a');
    {
        QFile::remove(keyFile());
        QFile f(keyFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(other);
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    EXPECT_EQ(unprotectPassword(stored), stored);
    {
        LoginDriver d(shell());
        EXPECT_EQ(d.edit("txtPwd")->text(), stored);
        EXPECT_FALSE(d.edit("txtPwd")->text().contains(Secret));
    }
    // No key at all: the same, and no key is made by reading.
    QFile::remove(keyFile());
    EXPECT_EQ(unprotectPassword(stored), stored);
    {
        LoginDriver d(shell());
        EXPECT_EQ(d.edit("txtPwd")->text(), stored);
    }
    EXPECT_FALSE(QFileInfo::exists(keyFile()));

    // A broken key file (wrong size) is never replaced and protects nothing:
    // the password is not stored at all rather than stored in clear.
    {
        QFile f(keyFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("short");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    EXPECT_TRUE(protectPassword(Secret).isEmpty());
    confirmRefusingTheKey(Secret, QStringLiteral("已损坏"));
    expectNotInClear(Secret);
    EXPECT_TRUE(readSetting(QStringLiteral("Password"), QStringLiteral("Pwd"), {}).isEmpty());
    QFile f(keyFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("short"));
    expectNoMessageShows(Secret);
}

TEST_F(Secrets, EveryPasswordSqlServerTakesSurvivesASaveAndARestart)
{
    const QString extB = QString::fromUcs4(std::u32string(128, U'\U00020000').data(), 128); // four bytes each in UTF-8
    const struct {
        const char *label;
        QString password;
    } cases[] = {
        {"30 Chinese characters", QString(30, QChar(0x53E3))},
        {"128 Chinese characters", QString(128, QChar(0x4E2D))},
        {"128 characters outside the BMP", extB},
        {"128 ASCII characters with braces and quotes", QString(120, u'a') + QStringLiteral("};{='\"/")},
        {"87 bytes", QString(87, u'p')},
        {"88 bytes", QString(88, u'p')},
        {"short again after long ones", QStringLiteral("short")},
        {"none", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        confirmWith(c.password);
        if (!c.password.isEmpty())
            expectNotInClear(c.password);
        // Every line of the file holds at most 254 bytes of value.
        for (const QByteArray &line : bytes(settingsPath()).split('\n'))
            EXPECT_LE(line.size() - line.indexOf('=') - 1, 255) << line.toStdString();
        LoginDriver restarted(shell());
        EXPECT_EQ(restarted.edit("txtPwd")->text(), c.password);
        delete restarted.dlg.data();
    }
    expectNoMessageShows(QString(30, QChar(0x53E3)));
}

TEST_F(Secrets, KeyFileThatOthersCanReachOrAnotherUserOwnsIsNotUsed)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps no key file: the user's data protection (DPAPI) holds the key";
#else
    const struct {
        const char *label;
        mode_t mode;
        bool otherOwner;
        QString reason;
    } cases[] = {
        {"readable by all", 0644, false, QStringLiteral("权限 644")},
        {"readable by the group", 0640, false, QStringLiteral("权限 640")},
        {"writable by others", 0602, false, QStringLiteral("权限 602")},
        {"another user's", 0600, true, QStringLiteral("属于另一个用户")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(keyFile());
        confirmWith(Secret); // a good key, and the password stored under it
        const QString stored = readSetting(QStringLiteral("Password"), QStringLiteral("Pwd"), {});
        ASSERT_EQ(unprotectPassword(stored), Secret);
        const QByteArray key = bytes(keyFile());
        if (c.otherOwner) {
            if (::geteuid() != 0) {
                std::printf("[ SKIPPED  ] %s: changing a file's owner needs root\n", c.label);
                continue;
            }
            ASSERT_EQ(::chown(QFile::encodeName(keyFile()).constData(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(keyFile()).constData(), c.mode), 0);

        // Reading does not use it: the stored text is taken as a plain password.
        EXPECT_EQ(unprotectPassword(stored), stored);
        // Saving does not use it either, and says why, once.
        confirmRefusingTheKey(Secret, c.reason);
        EXPECT_EQ(bytes(keyFile()), key); // never replaced
        expectNotInClear(Secret);
    }
    expectNoMessageShows(Secret);
#endif
}

TEST_F(Secrets, FailedLoginsAndOpensNeverShowThePassword)
{
    // The dialog's own failure messages.
    for (const QString &srv : {dir.filePath(QStringLiteral("no-such-folder")), QStringLiteral("127.0.0.1,9")}) {
        LoginDriver d(shell());
        d.edit("txtServerName")->setText(srv);
        d.edit("txtPwd")->setText(Secret);
        d.connectClick();
        EXPECT_FALSE(seam.messages.empty()) << srv.toStdString();
        delete d.dlg.data();
    }
    // Database errors of failed opens: a missing database on a folder
    // server, and a closed port.
    const QString strings[] = {
        login::accountConnectionString(server(), QStringLiteral("no_such_db"), QStringLiteral("sa"), Secret),
        login::catalogConnectionString(server(), QStringLiteral("sa"), Secret, QStringLiteral("no_such_db")),
        login::accountConnectionString(QStringLiteral("127.0.0.1,9"), QStringLiteral("UFSystem"), QStringLiteral("sa"),
                                       Secret),
        login::catalogConnectionString(QStringLiteral("127.0.0.1,9"), QStringLiteral("sa"), Secret,
                                       QStringLiteral("UFSystem")),
        // The same unescaped, as an earlier caller might have built it.
        QStringLiteral("Provider=SQLOLEDB;Server=127.0.0.1,9;Database=x;Uid=sa;Pwd=") + Secret + u';',
        QStringLiteral("Driver={SQL Server};Server=") + server() + QStringLiteral(";Uid=sa;Pwd=") + Secret +
            QStringLiteral(";Database=none"),
        QStringLiteral("Pwd=") + Secret + QStringLiteral(";Nothing=here"),
    };
    for (const QString &s : strings) {
        Connection c;
        try {
            c.open(s);
            ADD_FAILURE() << "opened " << redactConnectionString(s).toStdString();
        } catch (const DbError &e) {
            EXPECT_FALSE(e.description().isEmpty());
            EXPECT_FALSE(e.description().contains(QStringLiteral("S3cr3t"))) << e.description().toStdString();
            EXPECT_FALSE(QString::fromStdString(e.what()).contains(QStringLiteral("S3cr3t")));
        }
        EXPECT_EQ(c.state(), 0);
    }
    expectNoMessageShows(QStringLiteral("S3cr3t"));
}

TEST(SecretsRedaction, EveryPasswordFormIsReplaced)
{
    const struct {
        const char *given, *shown;
    } cases[] = {
        {"Server=h;Pwd=S3cr3t;Uid=u", "Server=h;Pwd=***;Uid=u"},
        {"Server=h;PWD={S3cr3t;x};Uid=u", "Server=h;PWD=***;Uid=u"},
        {"Server=h;PWD={S3c}}r3t;x}", "Server=h;PWD=***"},
        {"Password=S3cr3t", "Password=***"},
        {"Server=h; password = S3cr3t ;Uid=u", "Server=h; password=***;Uid=u"},
        {"Provider=SQLOLEDB;Password='S3cr3t;x';Server=h", "Provider=SQLOLEDB;Password=***;Server=h"},
        {"Provider=SQLOLEDB;Password='S3''cr3t';Server=h", "Provider=SQLOLEDB;Password=***;Server=h"},
        {"Provider=SQLOLEDB;Password=\"S3cr3t;x\"", "Provider=SQLOLEDB;Password=***"},
        {"Provider=SQLOLEDB;Password=\"S3\"\"cr3t\";Uid=u", "Provider=SQLOLEDB;Password=***;Uid=u"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source='a.mdb';Jet OLEDB:Database Password='S3cr3t'",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source='a.mdb';Jet OLEDB:Database Password=***"},
        {"PWD=S3cr3t1;pwd=S3cr3t2;PassWord=S3cr3t3", "PWD=***;pwd=***;PassWord=***"},
        {"Server=h;Pwd={S3cr3t;unterminated", "Server=h;Pwd=***"},
        {"Server=h;Pwd='S3cr3t;unterminated", "Server=h;Pwd=***"},
    };
    for (const auto &c : cases) {
        const QString shown = redactConnectionString(QString::fromUtf8(c.given));
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.given;
        EXPECT_FALSE(shown.contains(QStringLiteral("S3"))) << c.given;
    }
    // The login's own strings, whatever the password holds.
    for (const QString &pw : {Secret, QStringLiteral("{S3cr3t}"), QStringLiteral("'S3cr3t'"), QStringLiteral(" S3 ")}) {
        for (const QString &s :
             {login::catalogConnectionString(QStringLiteral("h"), QStringLiteral("u"), pw, QStringLiteral("UFSystem")),
              login::accountConnectionString(QStringLiteral("h"), QStringLiteral("d"), QStringLiteral("u"), pw)})
            EXPECT_FALSE(redactConnectionString(s).contains(QStringLiteral("S3"))) << s.toStdString();
    }
}

} // namespace
