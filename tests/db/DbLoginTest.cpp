/*
 * Checks how a login to a database succeeds or fails, through testDatabaseLogin, which answers
 * with an empty string on success and an error text otherwise, and through Connection::open, which
 * throws DbError. A temporary folder, a local port without a listener and an Access file stand in
 * turn as the server or data source. The tests share no state. Those that need an ODBC driver or
 * the Access fixture skip themselves where it is absent.
 */
#include "DbTestSupport.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "db/TestLogin.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nv;

namespace {

// A port on 127.0.0.1 that nothing listens on.
int closedPort()
{
    const quint16 port = nv::test::unusedLocalPort();
    EXPECT_NE(port, 0);
    return port;
}

TEST(DbLogin, FolderServerSucceedsWhenTheFolderExists)
{
    QTemporaryDir dir;
    EXPECT_EQ(testDatabaseLogin(dir.path(), "sa", "pw"), "");
    QString windowsForm = dir.path();
    // QString::replace changes windowsForm in place and returns it, so the same folder is passed
    // with backslashes: /tmp/x becomes \tmp\x.
    EXPECT_EQ(testDatabaseLogin(windowsForm.replace('/', '\\'), "sa", ""), "");
    EXPECT_NE(testDatabaseLogin(dir.filePath("gone") + ",1", "sa", "pw"), "");
}

TEST(DbLogin, FreeTdsToAClosedPortFailsWithTheDriversMessage)
{
    if (findSqlServerDriver().driver.isEmpty())
        GTEST_SKIP() << "no SQL Server ODBC driver installed";
    const int port = closedPort();
    // SQL Server writes the port after a comma, not a colon.
    const QString server = QStringLiteral("127.0.0.1,%1").arg(port);
    const QString error = testDatabaseLogin(server, "sa", "Secret#123", 2);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains("Secret#123"));

    Connection c;
    try {
        c.open("Driver={SQL Server};Server=" + server + ";Uid=sa;Pwd=Secret#123;Database=UFSystem");
        FAIL() << "connected to a closed port";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.description().isEmpty());
        EXPECT_FALSE(e.description().contains("Secret#123"));
        // FreeTDS's own words, passed on.
        EXPECT_TRUE(e.description().contains("connect", Qt::CaseInsensitive)) << e.description().toStdString();
    }
    EXPECT_EQ(c.state(), 0);
    // Qt keeps a connection in its registry until it is removed by name. A failed login must not
    // leave its entry there.
    for (const QString &name : QSqlDatabase::connectionNames())
        EXPECT_FALSE(name.startsWith("nv-test-login")) << name.toStdString();
}

TEST(DbLogin, AccessDictionaryOpensReadOnly)
{
    const QString mdb = QDir(nv::test::fixturesDir()).absoluteFilePath("jet/jet4-dates.mdb");
    if (!QFile::exists(mdb))
        GTEST_SKIP() << "no Access fixture";
    Connection c;
    c.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='" + mdb +
           "';Persist Security Info=False;Jet OLEDB:DataBase Password=''");
    EXPECT_EQ(c.backend(), Backend::Sqlite);
    EXPECT_TRUE(c.isReadOnly());
    EXPECT_TRUE(c.readOnlyReason().contains("norvane-dict"));
    EXPECT_TRUE(c.readOnlyReason().contains("Access"));
    ResultSet tables;
    tables.open("select name from sqlite_master where type = 'table' order by name", &c);
    ASSERT_GT(tables.recordCount(), 0);
    const QString first = tables.value(0).toString();
    ResultSet rs;
    // Editable is asked for, yet the read-only connection wins, and the result gives the
    // connection's own reason.
    rs.open("select * from \"" + first + "\"", &c, ResultMode::Editable);
    EXPECT_FALSE(rs.isUpdatable());
    EXPECT_EQ(rs.notUpdatableReason(), c.readOnlyReason());
    try {
        c.execute("delete from \"" + first + "\"");
        FAIL() << "changed a read-only dictionary";
    } catch (const DbError &e) {
        EXPECT_EQ(e.description(), c.readOnlyReason());
    }
}

} // namespace
