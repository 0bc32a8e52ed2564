#include "db/OdbcDrivers.h"

#include <QFile>
#include <QRegularExpression>
#include <mutex>
#include <optional>

namespace nv {

namespace {

bool isFreeTds(const InstalledOdbcDriver &d)
{
    return d.library.contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive) ||
           d.name.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive);
}

SqlServerDriver chooseOnLinux(const QList<InstalledOdbcDriver> &installed)
{
    SqlServerDriver drv;
    for (const InstalledOdbcDriver &d : installed)
        if (d.name.compare(u"SQL Server", Qt::CaseInsensitive) == 0) {
            drv.driver = d.name;
            drv.freeTds = d.library.contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive);
            return drv;
        }
    // FreeTDS's library as registered under another name, found on disk.
    for (const InstalledOdbcDriver &d : installed)
        if (d.library.contains(QLatin1String("libtdsodbc"), Qt::CaseInsensitive) && !d.path.isEmpty()) {
            drv.driver = d.path;
            drv.freeTds = true;
            return drv;
        }
    return drv;
}

// How new a Microsoft driver is: higher is newer; 0 for any other driver.
double microsoftRank(const QString &name)
{
    static const QRegularExpression odbcDriver(QStringLiteral("^ODBC Driver (\\d+(?:\\.\\d+)?) for SQL Server$"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nativeClient(QStringLiteral("^SQL Server Native Client (\\d+(?:\\.\\d+)?)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    if (const auto m = odbcDriver.match(name.trimmed()); m.hasMatch())
        return 1000 + m.captured(1).toDouble();
    if (const auto m = nativeClient.match(name.trimmed()); m.hasMatch())
        return 100 + m.captured(1).toDouble();
    if (name.trimmed().compare(u"SQL Native Client", Qt::CaseInsensitive) == 0)
        return 100 + 9; // SQL Server 2005's
    if (name.trimmed().compare(u"SQL Server", Qt::CaseInsensitive) == 0)
        return 1;
    return 0;
}

SqlServerDriver chooseOnWindows(const QList<InstalledOdbcDriver> &installed)
{
    SqlServerDriver drv;
    double best = 0;
    for (const InstalledOdbcDriver &d : installed) {
        const double rank = isFreeTds(d) ? 0 : microsoftRank(d.name);
        if (rank > best) {
            best = rank;
            drv.driver = d.name;
        }
    }
    if (best > 0) {
        drv.microsoft = true;
        if (best >= 1000)
            drv.odbcDriverVersion = int(best - 1000);
        return drv;
    }
    // Under Wine: the host's FreeTDS, by its registered name (its version is
    // not known here, so a value with "}" is refused as by FreeTDS before 1.4).
    for (const InstalledOdbcDriver &d : installed)
        if (isFreeTds(d)) {
            drv.driver = d.name;
            drv.freeTds = true;
            return drv;
        }
    return drv;
}

// Microsoft's drivers that no longer reach SQL Server 2000: every "ODBC
// Driver N for SQL Server" (from 11 on) and Native Client 11.0 say so as
// "... does not support connections to SQL Server 2000 or earlier
// versions" with SQLSTATE 08001 and then "Client unable to establish
// connection"; Native Client 10.0 and 2005's still reach it.
bool leftSqlServer2000Behind(const QString &name)
{
    const double rank = microsoftRank(name);
    return rank >= 1000 || (rank >= 100 + 11 && rank < 1000);
}

// SQL Server's own errors of a refused login, whatever SQLSTATE a driver
// gives them: login failed, untrusted domain, account disabled, locked out,
// password expired or to be changed, the default or named database refused.
bool refusedLogin(const QString &sqlState, int nativeError)
{
    static const int refused[] = {18456, 18452, 18470, 18486, 18487, 18488, 4060, 4064};
    if (sqlState.startsWith(QLatin1String("28")))
        return true;
    for (const int n : refused)
        if (nativeError == n)
            return true;
    return false;
}

// A server never reached, or one that spoke an older protocol than the
// driver takes: the connection-exception class 08 (08001 for everything a
// Microsoft driver cannot establish: an old server refused as such, "Encryption
// not supported on SQL Server" from Driver 18 at a server without a
// certificate, an SSL provider or "TCP Provider: Error code 0x2746" (10054)
// failure where the server knows only the old TLS versions; 08S01 a link
// that broke during the handshake) and a login time limit that ran out (HYT00,
// HYT01), as an old server may leave a new driver waiting.
bool notReached(const QString &sqlState)
{
    return sqlState.startsWith(QLatin1String("08")) || sqlState == u"HYT00" || sqlState == u"HYT01";
}

std::mutex &chosenMutex()
{
    static std::mutex m;
    return m;
}

std::optional<SqlServerDriver> &chosenDriver()
{
    static std::optional<SqlServerDriver> d;
    return d;
}

} // namespace

SqlServerDriver nextSqlServerDriver(const QList<InstalledOdbcDriver> &installed, const SqlServerDriver &tried,
                                    const QString &sqlState, int nativeError, OdbcSystem system)
{
    if (system != OdbcSystem::Windows || !tried.microsoft || !leftSqlServer2000Behind(tried.driver))
        return {};
    if (refusedLogin(sqlState.trimmed(), nativeError) || !notReached(sqlState.trimmed()))
        return {};
    for (const InstalledOdbcDriver &d : installed)
        if (d.name.trimmed().compare(u"SQL Server", Qt::CaseInsensitive) == 0 && !isFreeTds(d))
            return chooseOnWindows({d});
    return {};
}

SqlServerDriver findSqlServerDriver()
{
    const std::lock_guard lock(chosenMutex());
    return chosenDriver() ? *chosenDriver() : machineSqlServerDriver();
}

void useSqlServerDriver(const SqlServerDriver &drv)
{
    const std::lock_guard lock(chosenMutex());
    chosenDriver() = drv;
}

void readFreeTdsVersion(const QString &library, SqlServerDriver &drv)
{
    // FreeTDS marks its libraries with "freetds v1.3.17".
    QFile f(library);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    static const QRegularExpression re(QStringLiteral("freetds v(\\d+)\\.(\\d+)"));
    const qsizetype at = bytes.indexOf("freetds v");
    if (at < 0)
        return;
    const auto m = re.match(QString::fromLatin1(bytes.mid(at, 24)));
    if (m.hasMatch()) {
        drv.freeTdsMajor = m.captured(1).toInt();
        drv.freeTdsMinor = m.captured(2).toInt();
    }
}

SqlServerDriver chooseSqlServerDriver(const QList<InstalledOdbcDriver> &installed, OdbcSystem system)
{
    return system == OdbcSystem::Linux ? chooseOnLinux(installed) : chooseOnWindows(installed);
}

} // namespace nv
