// Faults on SQL Server: the server stops in the middle of a load and before
// a write, on a TDS server of the test's own (started and stopped with the
// bundle's script; the case shared with PostgreSQL, db/ServerStopsCases.h);
// and a login whose default database is gone.
#include "TdsFixture.h"
#include "TdsOwnServer.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "db/ServerStopsCases.h"
#include "db/TestLogin.h"

#include <iostream>

using namespace nv;
using namespace nv::test;

/// A TDS server of the test's own, stopped and started by the shared case
/// (db/ServerStopsCases.h): database faults with table big. At global scope:
/// the shared case's test name carries the name of its fixture.
class TdsServerStops : public TdsSuite {
protected:
    void SetUp() override
    {
        TdsSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        NV_REQUIRE_TDS_SCRIPT();
        QString account;
        startWithBigTable(server, account);
        if (HasFatalFailure())
            return;
        conn.open(account);
    }
    void TearDown() override { conn.close(); }

    static constexpr int bigRows = 100000;
    bool stopServer() { return server->stop(); }
    bool startServer() { return server->start(); }

    std::unique_ptr<OwnTdsServer> server;
    Connection conn;
};

namespace {

class TdsFaults : public TdsSuite {};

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
    admin().execute(
        QStringLiteral("create login %1 with password = '%2', default_database = %3").arg(login, password, gone));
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

namespace nv::test {
INSTANTIATE_TYPED_TEST_SUITE_P(Tds, ServerStops, TdsServerStops);
} // namespace nv::test
