// Faults on SQL Server: the server stops in the middle of a load and before
// a write, on a TDS server of the test's own (started and stopped with the
// bundle's script); and a login whose default database is gone.
#include "TdsFixture.h"
#include "TdsOwnServer.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "db/TestLogin.h"

#include <iostream>

using namespace nv;
using namespace nv::test;

namespace {

class TdsFaults : public TdsSuite {};

// The server stops while a large table streams in and stays away for a
// while: the rows read are kept and said to be partial, a read and a write
// fail while it is away (the edit is kept), and once it runs again the next
// load and the user's next try of the write work on the same connection.
TEST_F(TdsFaults, TheServerStopsDuringALoadAndBeforeAWrite)
{
    NV_REQUIRE_TDS_SCRIPT();
    OwnTdsServer server;
    ASSERT_TRUE(server.ok());
    QString account;
    ASSERT_NO_THROW(account = server.makeBigTable());
    Connection conn;
    conn.open(account);

    auto edited = std::make_shared<ResultSet>();
    edited->open("select * from big where id <= 3 order by id", &conn, ResultMode::Editable);
    ASSERT_TRUE(edited->isUpdatable()) << edited->notUpdatableReason().toStdString();

    bool stopped = false;
    AtRows progress(3000, [&] { stopped = server.stop(); });
    ResultSet rs;
    rs.setProgress(&progress);
    ASSERT_NO_THROW(rs.open("select * from big where 1=1 order by id", &conn, ResultMode::Editable));
    std::cout << "  server stopped mid-load after " << rs.recordCount() << " rows: " << rs.partialReason().toStdString()
              << "\n";
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(rs.isPartial());
    EXPECT_FALSE(rs.partialReason().isEmpty());
    EXPECT_GE(rs.recordCount(), 3000);
    EXPECT_LT(rs.recordCount(), 100000);
    EXPECT_EQ(rs.textAt(2999, 0), "3000");
    EXPECT_TRUE(conn.isDropped());
    rs.setProgress(nullptr);

    // Away: the reopen before the next read fails with its message; so does the write.
    EXPECT_THROW(rs.open("select count(*) from big", &conn), DbError);
    edited->setValue(1, QStringLiteral("改过"));
    EXPECT_THROW(edited->update(), DbError);
    EXPECT_TRUE(edited->hasPendingChanges());
    EXPECT_EQ(edited->value(1).toString(), QStringLiteral("改过"));

    // Back: the next load opens the connection again, no new login.
    ASSERT_TRUE(server.start());
    rs.open("select count(*) from big", &conn);
    EXPECT_EQ(rs.textAt(0, 0), "100000");
    ResultSet row;
    row.open("select txt from big where id = 1", &conn);
    EXPECT_NE(row.textAt(0, 0), QStringLiteral("改过")); // nothing half written
    edited->update(); // the user's next try
    row.open("select txt from big where id = 1", &conn);
    EXPECT_EQ(row.textAt(0, 0), QStringLiteral("改过"));
}

// SQL Server refuses a login whose default database is gone unless the login
// names another database: the test login still passes, and the account-set
// connection, which names its database, opens.
TEST_F(TdsFaults, ALoginWhoseDefaultDatabaseIsGone)
{
    const QString gone = uniqueName(QStringLiteral("nv_gone")), login = uniqueName(QStringLiteral("nv_login"));
    const QString password = QStringLiteral("Gone_Passw0rd1");
    ASSERT_NO_THROW(createDatabase(gone));
    struct Drop {
        QString login;
        ~Drop()
        {
            try {
                TdsDatabase::admin().execute("drop login " + login);
            } catch (const DbError &) {
            }
        }
    } drop{login};
    admin().execute(QStringLiteral("create login %1 with password = '%2', default_database = %3").arg(login, password, gone));
    conn().execute(QStringLiteral("create user %1 for login %1").arg(login));
    dropDatabase(gone);

    EXPECT_EQ(testDatabaseLogin(tdsServer().serverName(), login, password), QString());
    EXPECT_NE(testDatabaseLogin(tdsServer().serverName(), login, password + "x"), QString());
    Connection c;
    ASSERT_NO_THROW(c.open(QStringLiteral("Provider=SQLOLEDB;Server=%1;Database=%2;Uid=%3;Pwd=%4;")
                               .arg(tdsServer().serverName(), database(), login, password)));
    ResultSet rs;
    rs.open("select db_name()", &c);
    EXPECT_EQ(rs.textAt(0, 0), database());
}

} // namespace
