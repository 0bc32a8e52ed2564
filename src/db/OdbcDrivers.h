#pragma once

#include <QList>
#include <QString>

namespace nv {

/// The ODBC driver that serves SQL Server names on this machine, and how its
/// connection string is written (mapConnectionString).
struct SqlServerDriver {
    QString driver;       // value for DRIVER=: a registered name or a library path; empty: none found
    bool freeTds = false; // the driver is FreeTDS's tdsodbc: gets its TDS_Version and ClientCharset
    int freeTdsMajor = 0; // its version, 0.0 when unknown
    int freeTdsMinor = 0;
    /// One of Microsoft's drivers ("SQL Server", a Native Client, "ODBC Driver N for
    /// SQL Server"): the port follows the host after a comma, nothing of FreeTDS's.
    bool microsoft = false;
    /// N of "ODBC Driver N for SQL Server" (0 for the others). From 18 on the
    /// driver encrypts by default and checks the server's certificate.
    int odbcDriverVersion = 0;
    /// FreeTDS before 1.4 ends a braced value at the first "};" and cannot take "}}".
    bool cannotTakeBrace() const { return freeTds && (freeTdsMajor < 1 || (freeTdsMajor == 1 && freeTdsMinor < 4)); }
};

/// One ODBC driver the machine's driver manager lists.
struct InstalledOdbcDriver {
    QString name;    // as registered (the DRIVER= name)
    QString library; // its library as registered (odbcinst.ini's Driver=, SQLDrivers' Driver attribute); may be empty
    QString path;    // that library found on disk (Linux); empty when not found or not looked for
};

/// How the program of each system chooses among the installed drivers.
enum class OdbcSystem {
    /// The driver registered as "SQL Server" when there is one, else FreeTDS's
    /// (registered by its library, or found on disk by the caller).
    Linux,
    /// The newest of Microsoft's: "ODBC Driver N for SQL Server" with the
    /// highest N, then the Native Clients (11.0 first), then "SQL Server"
    /// (on every Windows; it still reaches SQL Server 2000). FreeTDS last:
    /// under Wine odbc32 hands every call to the host's unixODBC, whose
    /// drivers are then the ones listed.
    Windows,
};

/// The system this program was built for.
#ifdef _WIN32
constexpr OdbcSystem ThisOdbcSystem = OdbcSystem::Windows;
#else
constexpr OdbcSystem ThisOdbcSystem = OdbcSystem::Linux;
#endif

/// The driver of the list that the program of the system uses for SQL
/// Server; an empty driver when none of them serves SQL Server.
SqlServerDriver chooseSqlServerDriver(const QList<InstalledOdbcDriver> &installed, OdbcSystem system);

/// The driver to try a login with once more after the driver tried failed
/// with the given SQLSTATE and native error; an empty driver when there is
/// none. Only on Windows, only from a driver that does not reach SQL Server
/// 2000 ("ODBC Driver N for SQL Server", Native Client 11.0), only when the
/// failure says the server was not reached or spoke an older protocol
/// (SQLSTATE 08xxx, a login timeout), and only to Microsoft's "SQL Server",
/// which still reaches it. Never after a refused login (28xxx, or SQL
/// Server's own login errors), which a second try could lock out.
SqlServerDriver nextSqlServerDriver(const QList<InstalledOdbcDriver> &installed, const SqlServerDriver &tried,
                                    const QString &sqlState, int nativeError, OdbcSystem system);

/// Reads FreeTDS's version into drv from its library file (nothing when the
/// file has no version mark or cannot be read).
void readFreeTdsVersion(const QString &library, SqlServerDriver &drv);

/// The drivers this machine's driver manager lists (OdbcDriversLinux.cpp:
/// odbcinst.ini; OdbcDriversWindows.cpp: SQLDrivers).
QList<InstalledOdbcDriver> installedOdbcDrivers();

/// Looks the driver up once, among installedOdbcDrivers(), as this
/// system's program chooses (on Linux also FreeTDS's library on disk).
const SqlServerDriver &machineSqlServerDriver();

/// The driver the program's SQL Server connections use: the one the last
/// successful test login used (useSqlServerDriver), else the machine's.
SqlServerDriver findSqlServerDriver();
/// Makes drv the driver of the connections opened from now on (any thread).
void useSqlServerDriver(const SqlServerDriver &drv);

/// The message for a SQL Server name when no driver serves it.
QString noSqlServerDriverMessage();

} // namespace nv
