#include "db/OdbcDrivers.h"

#include <QFile>
#include <QRegularExpression>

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

} // namespace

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
