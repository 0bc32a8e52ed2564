/*
 * Finds the SQL Server driver for a Linux machine. The registered drivers are read from the
 * odbcinst.ini file and chooseSqlServerDriver picks among them; when it picks none, the usual
 * library folders are searched for libtdsodbc.so. For a FreeTDS driver the library's file is then
 * located, so that its version can be read into the result. That result is kept for the life of
 * the process, so a driver installed later is seen only after a restart.
 */
#include "db/OdbcDrivers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace nv {

namespace {

QString odbcIniPath()
{
    const QString dir = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
    const QString file = qEnvironmentVariable("ODBCINSTINI", QStringLiteral("odbcinst.ini"));
    // An absolute ODBCINSTINI makes the folder irrelevant. With ODBCSYSINI=/opt/odbc and
    // ODBCINSTINI unset, the result is /opt/odbc/odbcinst.ini.
    return QFileInfo(file).isAbsolute() ? file : QDir(dir).absoluteFilePath(file);
}

QString findLibrary(const QString &name)
{
    if (QFileInfo(name).isAbsolute())
        return QFileInfo::exists(name) ? name : QString();
    QStringList dirs;
    for (const QString &root :
         {QStringLiteral("/usr/lib"), QStringLiteral("/usr/local/lib"), QStringLiteral("/usr/lib64")}) {
        // The order decides which copy wins: /usr/lib/odbc comes before /usr/lib, and both before
        // the multiarch folders below it.
        dirs << root + QStringLiteral("/odbc") << root;
        const QDir d(root);
        for (const QString &sub : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (sub.contains(u'-')) // multiarch folders such as x86_64-linux-gnu
                dirs << d.absoluteFilePath(sub) + QStringLiteral("/odbc") << d.absoluteFilePath(sub);
    }
    for (const QString &d : dirs) {
        const QString p = d + u'/' + name;
        if (QFileInfo::exists(p))
            return p;
    }
    return {};
}

SqlServerDriver lookUpDriver()
{
    const QList<InstalledOdbcDriver> installed = installedOdbcDrivers();
    SqlServerDriver drv = chooseSqlServerDriver(installed, OdbcSystem::Linux);
    if (drv.driver.isEmpty()) {
        // Not registered: FreeTDS's library where Debian puts it.
        const QString path = findLibrary(QStringLiteral("libtdsodbc.so"));
        if (path.isEmpty())
            return drv;
        drv.driver = path;
        drv.freeTds = true;
    }
    if (!drv.freeTds)
        return drv;
    QString path = QFileInfo(drv.driver).isAbsolute() ? drv.driver : QString();
    // A registered driver is known by its section name, so its file comes from the list. If
    // findLibrary had found none, the path stays empty and no version is read.
    for (const InstalledOdbcDriver &d : installed)
        if (path.isEmpty() && d.name == drv.driver)
            path = d.path;
    if (!path.isEmpty())
        readFreeTdsVersion(path, drv);
    return drv;
}

} // namespace

// Section name and Driver value of odbcinst.ini, in file order.
QList<InstalledOdbcDriver> installedOdbcDrivers()
{
    QList<InstalledOdbcDriver> out;
    QFile f(odbcIniPath());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    QString section;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
        } else if (!section.isEmpty()) {
            const qsizetype eq = line.indexOf(u'=');
            // The whole key must match, so "Driver64=..." is passed over, as is a line that starts
            // with "=".
            if (eq > 0 && line.left(eq).trimmed().compare(u"Driver", Qt::CaseInsensitive) == 0) {
                const QString lib = line.mid(eq + 1).trimmed();
                out.append({section, lib, findLibrary(lib)});
            }
        }
    }
    return out;
}

const SqlServerDriver &machineSqlServerDriver()
{
    static const SqlServerDriver drv = lookUpDriver();
    return drv;
}

QString noSqlServerDriverMessage()
{
    return QStringLiteral("No ODBC driver for SQL Server is installed (FreeTDS tdsodbc was not found).");
}

} // namespace nv
