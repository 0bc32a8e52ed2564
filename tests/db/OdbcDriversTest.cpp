// The SQL Server driver each system's program picks from the drivers a
// machine lists, and the connection string it writes for each of them.
#include "db/OdbcDrivers.h"
#include "db/ConnectionString.h"
#include "db/DbError.h"

#include <gtest/gtest.h>
#include <thread>

using namespace nv;

namespace {

// Feeds made-up lists of installed drivers to the code that picks a SQL Server driver, writes its
// connection string and decides whether a failed connection moves on to another driver. The system
// is passed to chooseSqlServerDriver along with the list, so choices for Windows can be checked on
// Linux and the other way round. Its result then goes into mapConnectionString or
// nextSqlServerDriver, and no server is contacted. TheMachinesDriverIsOneItLists reads the real
// list instead. The last test replaces the driver in use for the whole process and has to put it
// back.
const InstalledOdbcDriver kFreeTds{"FreeTDS", "libtdsodbc.so", "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"};
const InstalledOdbcDriver kPostgres{"PostgreSQL Unicode", "psqlodbcw.so",
                                    "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so"};
// The Windows entries have no path in the third field. When one of them is chosen the expected
// DRIVER= value is its name, while kFreeTds on Linux is expected by its path, and a Linux entry
// without a path is not chosen.
const InstalledOdbcDriver kLegacy{"SQL Server", "C:\\Windows\\system32\\SQLSRV32.dll", {}};
const InstalledOdbcDriver kNative11{"SQL Server Native Client 11.0", "C:\\Windows\\system32\\sqlncli11.dll", {}};
const InstalledOdbcDriver kNative10{"SQL Server Native Client 10.0", "C:\\Windows\\system32\\sqlncli10.dll", {}};
const InstalledOdbcDriver kNative2005{"SQL Native Client", "C:\\Windows\\system32\\sqlncli.dll", {}};
const InstalledOdbcDriver kOdbc11{"ODBC Driver 11 for SQL Server", "C:\\Windows\\system32\\msodbcsql11.dll", {}};
// The expected version number for this driver is 13: the part after the dot is dropped.
const InstalledOdbcDriver kOdbc131{"ODBC Driver 13.1 for SQL Server", "C:\\Windows\\system32\\msodbcsql13.dll", {}};
const InstalledOdbcDriver kOdbc17{"ODBC Driver 17 for SQL Server", "C:\\Windows\\system32\\msodbcsql17.dll", {}};
const InstalledOdbcDriver kOdbc18{"ODBC Driver 18 for SQL Server", "C:\\Windows\\system32\\msodbcsql18.dll", {}};
// A Microsoft driver that is not for SQL Server: a list holding just this one and PostgreSQL's
// must give no driver, so the word "Microsoft" in a name decides nothing.
const InstalledOdbcDriver kAccess{"Microsoft Access Driver (*.mdb, *.accdb)", "C:\\Program Files\\ACEODBC.DLL", {}};
// odbcinst.ini naming FreeTDS "SQL Server", as some Linux machines do.
const InstalledOdbcDriver kTdsAsSqlServer{"SQL Server", "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so",
                                          "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"};

// Builds the OLE DB style string that serves as input to the mapping. The password goes in without
// quotes: "p;Encrypt=no" makes the text end in Pwd=p;Encrypt=no; and the mapping must still take
// the whole of it as the password.
QString account(const QString &server, const QString &pwd = "pw")
{
    return "Provider=SQLOLEDB;Server=" + server + ";Database=ufdata_001_2024;Uid=sa;Pwd=" + pwd + ";";
}

} // namespace

// Several lists put the expected driver behind weaker ones, such as Driver 18 in fourth place
// after "SQL Server", 17 and Native Client 11.0. Taking the first usable entry would therefore
// fail.
TEST(OdbcDrivers, EachSystemPicksItsDriverFromTheInstalledOnes)
{
    struct Case {
        const char *label;
        OdbcSystem system;
        QList<InstalledOdbcDriver> installed;
        QString driver; // expected DRIVER= value, empty: none
        // Cannot be told from the name alone: on Windows kLegacy and kTdsAsSqlServer are both
        // called "SQL Server", yet the first expects false here and the second true, because its
        // library is FreeTDS's.
        bool freeTds;
        bool microsoft;
        // The major number in "ODBC Driver N for SQL Server", and 0 for the others. Native Client
        // 11.0 expects 0 too, so its 11 is not mistaken for that of ODBC Driver 11.
        int odbcVersion;
    };
    const QList<Case> cases = {
        // Linux: today's choice, Microsoft's names have no say there.
        {"Linux: FreeTDS by its library", OdbcSystem::Linux, {kPostgres, kFreeTds}, kFreeTds.path, true, false, 0},
        {"Linux: the one registered as SQL Server",
         OdbcSystem::Linux,
         {kFreeTds, kTdsAsSqlServer},
         "SQL Server",
         true,
         false,
         0},
        {"Linux: FreeTDS registered but not on disk",
         OdbcSystem::Linux,
         {{"FreeTDS", "libtdsodbc.so", {}}},
         {},
         false,
         false,
         0},
        {"Linux: nothing for SQL Server", OdbcSystem::Linux, {kPostgres}, {}, false, false, 0},
        {"Linux: Driver 18 beside FreeTDS", OdbcSystem::Linux, {kOdbc18, kFreeTds}, kFreeTds.path, true, false, 0},
        // Windows: the newest of Microsoft's.
        {"Windows: only SQL Server", OdbcSystem::Windows, {kAccess, kLegacy}, "SQL Server", false, true, 0},
        {"Windows: 18 over 17 over Native Client",
         OdbcSystem::Windows,
         {kLegacy, kOdbc17, kNative11, kOdbc18, kAccess},
         "ODBC Driver 18 for SQL Server",
         false,
         true,
         18},
        {"Windows: 17 over 13.1 and 11",
         OdbcSystem::Windows,
         {kOdbc11, kOdbc17, kOdbc131, kLegacy},
         "ODBC Driver 17 for SQL Server",
         false,
         true,
         17},
        {"Windows: 13.1 over 11",
         OdbcSystem::Windows,
         {kOdbc11, kOdbc131},
         "ODBC Driver 13.1 for SQL Server",
         false,
         true,
         13},
        {"Windows: Native Client 11.0 over 10.0 and 2005's",
         OdbcSystem::Windows,
         {kNative2005, kNative11, kNative10, kLegacy},
         "SQL Server Native Client 11.0",
         false,
         true,
         0},
        {"Windows: 2005's Native Client over SQL Server",
         OdbcSystem::Windows,
         {kLegacy, kNative2005},
         "SQL Native Client",
         false,
         true,
         0},
        {"Windows: a numbered driver over any Native Client",
         OdbcSystem::Windows,
         {kNative11, kOdbc11},
         "ODBC Driver 11 for SQL Server",
         false,
         true,
         11},
        // Under Wine odbc32 lists the host's unixODBC drivers.
        {"Wine: the host's FreeTDS", OdbcSystem::Windows, {kFreeTds, kPostgres}, "FreeTDS", true, false, 0},
        {"Wine: the host's FreeTDS registered as SQL Server",
         OdbcSystem::Windows,
         {kTdsAsSqlServer, kPostgres},
         "SQL Server",
         true,
         false,
         0},
        {"Windows: Microsoft's before FreeTDS", OdbcSystem::Windows, {kFreeTds, kLegacy}, "SQL Server", false, true, 0},
        {"Windows: nothing for SQL Server", OdbcSystem::Windows, {kAccess, kPostgres}, {}, false, false, 0},
        {"Windows: nothing listed", OdbcSystem::Windows, {}, {}, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const SqlServerDriver d = chooseSqlServerDriver(c.installed, c.system);
        // Finding nothing is an ordinary result and not an exception: the driver is empty, both
        // flags are false and the version is 0, for an empty list as well.
        EXPECT_EQ(d.driver, c.driver);
        EXPECT_EQ(d.freeTds, c.freeTds);
        EXPECT_EQ(d.microsoft, c.microsoft);
        EXPECT_EQ(d.odbcDriverVersion, c.odbcVersion);
    }
}

// The strings are compared whole, so the order of the attributes counts as well as their values.
// UID and PWD are expected before Database, although account() writes Database first.
TEST(OdbcDrivers, EachDriverGetsItsOwnConnectionString)
{
    // With a list of one usable driver the choice is forced, so a row below tests the writing of
    // the string and not the ranking of the drivers.
    const auto on = [](OdbcSystem system, QList<InstalledOdbcDriver> installed) {
        return chooseSqlServerDriver(installed, system);
    };
    // The version 1.4 is filled in by hand on a copy, while the Wine row goes without one. Both
    // expect the same TDS_Version and PacketSize, so those two do not hang on the version being
    // known.
    SqlServerDriver linuxTds = on(OdbcSystem::Linux, {kFreeTds});
    linuxTds.freeTdsMajor = 1;
    linuxTds.freeTdsMinor = 4;
    struct Case {
        const char *label;
        SqlServerDriver driver;
        // The server as the user's string gives it. "db01,1433" becomes Server=db01;Port=1433 for
        // FreeTDS but stays Server=db01,1433 for Microsoft's drivers, and "(local)" becomes
        // localhost.
        QString server;
        QString odbc;
    };
    const QList<Case> cases = {
        {"FreeTDS on Linux: its own port attribute, version and character set", linuxTds, "db01,1433",
         "DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};Server=db01;Port=1433;UID=sa;PWD=pw;"
         "Database=ufdata_001_2024;ClientCharset=UTF-8;TDS_Version=7.4;PacketSize=32767;"},
        {"FreeTDS under Wine: by its name, an instance", on(OdbcSystem::Windows, {kFreeTds}), "db01\\U8",
         "DRIVER={FreeTDS};Server=db01\\U8;UID=sa;PWD=pw;Database=ufdata_001_2024;ClientCharset=UTF-8;TDS_Version=7."
         "4;PacketSize=32767;"},
        {"SQL Server: the port after a comma, nothing of FreeTDS's", on(OdbcSystem::Windows, {kLegacy}), "db01,1433",
         "DRIVER={SQL Server};Server=db01,1433;UID=sa;PWD=pw;Database=ufdata_001_2024;"},
        {"SQL Server: an instance", on(OdbcSystem::Windows, {kLegacy}), "db01\\U8",
         "DRIVER={SQL Server};Server=db01\\U8;UID=sa;PWD=pw;Database=ufdata_001_2024;"},
        {"SQL Server: this machine", on(OdbcSystem::Windows, {kLegacy}), "(local)",
         "DRIVER={SQL Server};Server=localhost;UID=sa;PWD=pw;Database=ufdata_001_2024;"},
        {"Native Client 11.0 as it is", on(OdbcSystem::Windows, {kNative11}), "db01",
         "DRIVER={SQL Server Native Client 11.0};Server=db01;UID=sa;PWD=pw;Database=ufdata_001_2024;"},
        {"Driver 17 as it is", on(OdbcSystem::Windows, {kOdbc17}), "10.0.0.5,1433",
         "DRIVER={ODBC Driver 17 for SQL Server};Server=10.0.0.5,1433;UID=sa;PWD=pw;Database=ufdata_001_2024;"},
        {"Driver 18: encrypted, the server's own certificate taken", on(OdbcSystem::Windows, {kOdbc18}), "db01",
         "DRIVER={ODBC Driver 18 for SQL Server};Server=db01;UID=sa;PWD=pw;Database=ufdata_001_2024;"
         "Encrypt=yes;TrustServerCertificate=yes;"},
        {"Driver 18: a port wins over the instance", on(OdbcSystem::Windows, {kOdbc18}), "db01\\U8,2433",
         "DRIVER={ODBC Driver 18 for SQL Server};Server=db01,2433;UID=sa;PWD=pw;Database=ufdata_001_2024;"
         "Encrypt=yes;TrustServerCertificate=yes;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The driver is passed in, so the result does not depend on the one in use for the process
        // or on what this machine has installed.
        const ConnectionTarget t = mapConnectionString(account(c.server), c.driver);
        EXPECT_EQ(t.backend, Backend::Odbc);
        EXPECT_EQ(t.odbcString, c.odbc);
        // A typed value never adds an attribute, whatever the driver.
        const ConnectionTarget odd = mapConnectionString(account(c.server, "p;Encrypt=no"), c.driver);
        // The written string is parsed again, so what counts is the password a reader gets back,
        // whichever way it was quoted.
        EXPECT_EQ(attribute(parseConnectionString(odd.odbcString), "PWD"), "p;Encrypt=no");
        // Had the text after the semicolon become an attribute of its own, a string without
        // Encrypt would now hold one attribute more than with the plain password. The Driver 18
        // strings already carry Encrypt=yes, so there the PWD check above matters most.
        EXPECT_EQ(parseConnectionString(odd.odbcString).size(), parseConnectionString(t.odbcString).size());
    }
    // Only FreeTDS before 1.4 (or of a version not known, as under Wine) is refused a "}".
    EXPECT_THROW(mapConnectionString(account("db01", "p}w"), on(OdbcSystem::Windows, {kFreeTds})), DbError);
    // ODBC ends a value in braces at a lone "}", so a password holding one must survive both the
    // writing and the reading: p}w goes in and p}w comes out.
    EXPECT_EQ(attribute(parseConnectionString(
                            mapConnectionString(account("db01", "p}w"), on(OdbcSystem::Windows, {kOdbc18})).odbcString),
                        "PWD"),
              "p}w");
}

TEST(OdbcDrivers, TheMachinesDriverIsOneItLists)
{
    // The machine that runs the tests lists FreeTDS (Linux: odbcinst.ini;
    // Wine: the host's list through odbc32).
    const QList<InstalledOdbcDriver> installed = installedOdbcDrivers();
    bool listsFreeTds = false;
    // Either sign is enough, as a machine may list FreeTDS under another name. The match minds
    // upper and lower case: "tdsodbc" finds libtdsodbc.so.
    for (const InstalledOdbcDriver &d : installed)
        listsFreeTds = listsFreeTds || d.library.contains("tdsodbc") || d.name.contains("FreeTDS");
    if (!listsFreeTds)
        GTEST_SKIP() << "no FreeTDS driver listed on this machine";
    // This is the driver in use for the process, which useSqlServerDriver can replace. The test
    // therefore relies on other tests putting back what they change.
    const SqlServerDriver &chosen = findSqlServerDriver();
    ASSERT_FALSE(chosen.driver.isEmpty());
#ifdef _WIN32
    // The name can be looked up in the list under Windows. On Linux the chosen value may be a
    // library path, as with kFreeTds, and would match no name.
    bool listed = false;
    for (const InstalledOdbcDriver &d : installed)
        listed = listed || d.name == chosen.driver;
    EXPECT_TRUE(listed) << chosen.driver.toStdString();
#endif
}

// A second driver is offered when several things hold at once: the system is Windows, the state
// says the server was not reached, the native error is not a login error, the driver tried is one
// that cannot reach SQL Server 2000, and Microsoft's own "SQL Server" is installed. Rows that
// expect nothing break at least one of these.
TEST(OdbcDrivers, AServerNotReachedIsTriedOnceMoreWithTheOldDriverNeverARefusedLogin)
{
    const auto windows = [](QList<InstalledOdbcDriver> installed) {
        return chooseSqlServerDriver(installed, OdbcSystem::Windows);
    };
    // Driver 18 is chosen from this list and "SQL Server" is there to fall back on. Where a row
    // using it with Driver 18 on Windows expects no next driver, the reason is therefore the error
    // and not a missing driver.
    const QList<InstalledOdbcDriver> withLegacy = {kAccess, kLegacy, kOdbc17, kOdbc18};
    struct Case {
        const char *label;
        OdbcSystem system;
        QList<InstalledOdbcDriver> installed;
        // Need not be the best of the installed ones: the Driver 17 row tries 17 although 18 is in
        // its list.
        SqlServerDriver tried;
        QString sqlState;
        // Looked at together with the state: 08001 with 0 leads to another attempt, but 08001 with
        // 18456 does not, because that number means the login was refused.
        int nativeError;
        QString next; // the driver tried next, empty: none
    };
    const QList<Case> cases = {
        // How SQL Server 2000 answers the newer drivers.
        {"Driver 18 refused as too new for SQL Server 2000", OdbcSystem::Windows, withLegacy, windows(withLegacy),
         "08001", 0, "SQL Server"},
        {"Driver 18 at a server without a certificate", OdbcSystem::Windows, withLegacy, windows(withLegacy), "08001",
         21, "SQL Server"},
        {"Driver 17: connection reset in the TLS handshake", OdbcSystem::Windows, withLegacy,
         windows({kLegacy, kOdbc17}), "08001", 10054, "SQL Server"},
        {"Driver 18: link broken during the handshake", OdbcSystem::Windows, withLegacy, windows(withLegacy), "08S01",
         0, "SQL Server"},
        {"Driver 18: login time limit", OdbcSystem::Windows, withLegacy, windows(withLegacy), "HYT00", 0, "SQL Server"},
        {"Native Client 11.0 does not reach SQL Server 2000 either",
         OdbcSystem::Windows,
         {kLegacy, kNative11},
         windows({kNative11}),
         "08001",
         0,
         "SQL Server"},
        {"blanks around the state", OdbcSystem::Windows, withLegacy, windows(withLegacy), " 08001 ", 0, "SQL Server"},
        // A refused login is never tried again: a lockout policy would count it.
        {"login failed", OdbcSystem::Windows, withLegacy, windows(withLegacy), "28000", 18456, {}},
        {"account locked out", OdbcSystem::Windows, withLegacy, windows(withLegacy), "28000", 18486, {}},
        {"password expired", OdbcSystem::Windows, withLegacy, windows(withLegacy), "28000", 18487, {}},
        {"refused without SQL Server's number", OdbcSystem::Windows, withLegacy, windows(withLegacy), "28000", 0, {}},
        {"SQL Server's login error under another state",
         OdbcSystem::Windows,
         withLegacy,
         windows(withLegacy),
         "08001",
         18456,
         {}},
        {"database of the login refused", OdbcSystem::Windows, withLegacy, windows(withLegacy), "42000", 4060, {}},
        {"any other failure", OdbcSystem::Windows, withLegacy, windows(withLegacy), "IM002", 0, {}},
        {"no state known", OdbcSystem::Windows, withLegacy, windows(withLegacy), {}, 0, {}},
        // Only from a driver that left SQL Server 2000 behind, only to "SQL Server".
        {"SQL Server itself failed", OdbcSystem::Windows, withLegacy, windows({kLegacy}), "08001", 17, {}},
        {"Native Client 10.0 still reaches SQL Server 2000",
         OdbcSystem::Windows,
         {kLegacy, kNative10},
         windows({kNative10}),
         "08001",
         0,
         {}},
        {"no SQL Server driver beside Driver 18",
         OdbcSystem::Windows,
         {kOdbc18, kOdbc17},
         windows({kOdbc18}),
         "08001",
         0,
         {}},
        {"FreeTDS registered as SQL Server is not Microsoft's",
         OdbcSystem::Windows,
         {kTdsAsSqlServer, kOdbc18},
         windows({kOdbc18}),
         "08001",
         0,
         {}},
        {"Wine: the host's FreeTDS", OdbcSystem::Windows, {kFreeTds, kLegacy}, windows({kFreeTds}), "08001", 0, {}},
        // Linux keeps FreeTDS alone.
        {"Linux",
         OdbcSystem::Linux,
         {kFreeTds, kLegacy, kOdbc18},
         chooseSqlServerDriver({kFreeTds}, OdbcSystem::Linux),
         "08001",
         20009,
         {}},
        {"Linux, even a Microsoft driver tried", OdbcSystem::Linux, withLegacy, windows(withLegacy), "08001", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const SqlServerDriver next = nextSqlServerDriver(c.installed, c.tried, c.sqlState, c.nativeError, c.system);
        EXPECT_EQ(next.driver, c.next);
        // The checks below need a driver to write a string for, so rows that expect none end here.
        if (next.driver.isEmpty())
            continue;
        // Offering the same driver again would repeat the failed attempt, and a caller that
        // follows the answers would not come to an end.
        EXPECT_NE(next.driver, c.tried.driver);
        // Written for as "SQL Server" is: the port after a comma, no encryption it cannot do.
        EXPECT_EQ(mapConnectionString(account("db01,1433"), next).odbcString,
                  "DRIVER={SQL Server};Server=db01,1433;UID=sa;PWD=pw;Database=ufdata_001_2024;");
        // Tried once more only: from "SQL Server" there is nothing further.
        EXPECT_TRUE(nextSqlServerDriver(c.installed, next, c.sqlState, c.nativeError, c.system).driver.isEmpty());
    }
}

TEST(OdbcDrivers, TheDriverThatLoggedInServesTheConnectionsOpenedAfterwards)
{
    // Declared before the driver is replaced, so that before holds the earlier one. The destructor
    // puts it back on any way out of the test, including an exception.
    struct Restore {
        SqlServerDriver before = findSqlServerDriver();
        ~Restore() { useSqlServerDriver(before); }
    } restore;
    // The driver does not have to be installed here, since the test writes strings and opens no
    // connection.
    const SqlServerDriver legacy = chooseSqlServerDriver({kLegacy}, OdbcSystem::Windows);
    useSqlServerDriver(legacy);
    // As a session's connection opens it, on its own thread.
    QString odbc;
    // Called without a driver, so the mapping takes the one in use. Running it on a new thread
    // shows that the choice is shared and not kept per thread, and join() makes odbc ready to read
    // before the comparison.
    std::thread([&] { odbc = mapConnectionString(account("db01,1433")).odbcString; }).join();
    EXPECT_EQ(odbc, "DRIVER={SQL Server};Server=db01,1433;UID=sa;PWD=pw;Database=ufdata_001_2024;");
    EXPECT_EQ(findSqlServerDriver().driver, "SQL Server");
    // The machine's own choice is unchanged by it.
    useSqlServerDriver(machineSqlServerDriver());
    // Restore still has work to do after this: the driver in use before the test may have been set
    // by someone else and need not be the machine's own choice.
    EXPECT_EQ(findSqlServerDriver().driver, machineSqlServerDriver().driver);
}
