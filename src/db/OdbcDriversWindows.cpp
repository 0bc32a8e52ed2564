#include "db/OdbcDrivers.h"

#include "db/OdbcApi.h"

#include <QFileInfo>
#include <algorithm>
#include <iterator>

namespace nv {

namespace {

bool runsUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The file of a driver's library, to read FreeTDS's version from: a path as
// Windows registers it, or under Wine the host's library (unixODBC names it
// as on Linux), seen through Wine's drive Z:, the host's root.
QString libraryFile(const QString &library)
{
    if (library.isEmpty())
        return {};
    if (QFileInfo(library).isAbsolute() && !library.startsWith(u'/') && QFileInfo::exists(library))
        return library;
    if (!runsUnderWine())
        return {};
    if (library.startsWith(u'/'))
        return QFileInfo::exists(QStringLiteral("Z:") + library) ? QStringLiteral("Z:") + library : QString();
    for (const char *dir : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/x86_64-linux-gnu", "/usr/lib/odbc", "/usr/lib",
                            "/usr/local/lib", "/usr/lib64"}) {
        const QString p = QStringLiteral("Z:") + QLatin1String(dir) + u'/' + library;
        if (QFileInfo::exists(p))
            return p;
    }
    return {};
}

SqlServerDriver lookUpDriver()
{
    const QList<InstalledOdbcDriver> installed = installedOdbcDrivers();
    SqlServerDriver drv = chooseSqlServerDriver(installed, OdbcSystem::Windows);
    if (drv.freeTds)
        for (const InstalledOdbcDriver &d : installed)
            if (d.name == drv.driver) {
                if (const QString file = libraryFile(d.library); !file.isEmpty())
                    readFreeTdsVersion(file, drv);
                break;
            }
    return drv;
}

} // namespace

// The drivers SQLDrivers lists: Windows' own (HKLM\SOFTWARE\ODBC\ODBCINST.INI),
// or under Wine the host's unixODBC drivers, to which odbc32 hands every call.
QList<InstalledOdbcDriver> installedOdbcDrivers()
{
    QList<InstalledOdbcDriver> out;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return out;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLWCHAR name[512];
    SQLWCHAR attributes[4096];
    SQLSMALLINT nameLength = 0, attributesLength = 0;
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
        const SQLRETURN rc = SQLDriversW(env, direction, name, SQLSMALLINT(std::size(name)), &nameLength, attributes,
                                         SQLSMALLINT(std::size(attributes)), &attributesLength);
        if (!SQL_SUCCEEDED(rc))
            break;
        InstalledOdbcDriver d;
        d.name = odbc::fromWide(name, std::clamp<qsizetype>(nameLength, 0, qsizetype(std::size(name)) - 1));
        // "key=value" pairs, each ended by a NUL, the list by another.
        const qsizetype n = std::clamp<qsizetype>(attributesLength, 0, qsizetype(std::size(attributes)) - 1);
        for (const QString &pair : odbc::fromWide(attributes, n).split(QChar(0), Qt::SkipEmptyParts))
            if (pair.section(u'=', 0, 0).trimmed().compare(u"Driver", Qt::CaseInsensitive) == 0)
                d.library = pair.section(u'=', 1).trimmed();
        out.append(d);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return out;
}

const SqlServerDriver &machineSqlServerDriver()
{
    static const SqlServerDriver drv = lookUpDriver();
    return drv;
}

QString noSqlServerDriverMessage()
{
    return QStringLiteral("No ODBC driver for SQL Server is installed (neither \"SQL Server\" nor \"ODBC Driver 17/18 "
                          "for SQL Server\" is listed by the ODBC driver manager).");
}

} // namespace nv
