// Reaching the TDS server as the login does: the test login with the
// server typed as "host,port", and both of the login's connection strings.
#include "TdsFixture.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/OdbcDrivers.h"
#include "db/ResultSet.h"
#include "db/TestLogin.h"

using namespace nv;
using nv::test::tdsServer;

namespace {

class TdsConnect : public test::TdsSuite {};

TEST_F(TdsConnect, TestLoginAndBothConnectionStringsReachTheServer)
{
    const test::TdsServer s = tdsServer();
    EXPECT_EQ(testDatabaseLogin(s.serverName(), s.user, s.password), QString());
    // The connections keep the machine's driver (FreeTDS) after it.
    EXPECT_EQ(findSqlServerDriver().driver, machineSqlServerDriver().driver);

    Connection catalog;
    catalog.open(s.catalogString(database()));
    EXPECT_EQ(catalog.backend(), Backend::Odbc);
    ResultSet rs;
    rs.open(QStringLiteral("select db_name()"), &catalog);
    ASSERT_EQ(rs.recordCount(), 1);
    // The peer folds database names to lower case; ours is lower case already.
    EXPECT_EQ(rs.textAt(0, 0), database());

    rs.open(QStringLiteral("select db_name()"), &conn());
    EXPECT_EQ(rs.textAt(0, 0), database());
}

} // namespace
