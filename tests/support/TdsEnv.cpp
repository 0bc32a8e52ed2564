/*
 * Reads the test server's address and login from the environment, anew on each call, and builds
 * from them the connection strings that tests open. The remaining functions tell a test whether it
 * can run, whether a missing server counts as a failure, and which kind of server answers.
 */
#include "support/TdsEnv.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"

namespace nv::test {

TdsServer tdsServer()
{
    TdsServer s;
    s.host = qEnvironmentVariable("NORVANE_TDS_HOST");
    // An unset or non-numeric port becomes 0, which isSet() rejects.
    s.port = qEnvironmentVariable("NORVANE_TDS_PORT").toInt();
    s.user = qEnvironmentVariable("NORVANE_TDS_USER");
    s.password = qEnvironmentVariable("NORVANE_TDS_PASSWORD");
    return s;
}

QString TdsServer::serverName() const
{
    // Host db1 with port 1433 gives "db1,1433".
    return QStringLiteral("%1,%2").arg(host).arg(port);
}

QString TdsServer::catalogString(const QString &database) const
{
    return QStringLiteral("Driver={SQL Server};Server=") + serverName() + QStringLiteral(";Uid=") + user +
           QStringLiteral(";Pwd=") + password + QStringLiteral(";Database=") + database;
}

QString TdsServer::accountString(const QString &database) const
{
    return QStringLiteral("Provider=SQLOLEDB;Server=") + serverName() + QStringLiteral(";Database=") + database +
           QStringLiteral(";Uid=") + user + QStringLiteral(";Pwd=") + password + u';';
}

QString tdsMissingReason()
{
    const TdsServer s = tdsServer();
    // An empty password does not count as missing, though the message names all four variables.
    if (s.isSet() && !s.user.isEmpty())
        return {};
    return QStringLiteral("no TDS server: NORVANE_TDS_HOST, NORVANE_TDS_PORT, NORVANE_TDS_USER and "
                          "NORVANE_TDS_PASSWORD are not set (scripts/run-tests.sh sets them when "
                          "../shared/tds holds the server bundle)");
}

bool runsInCi()
{
    // "TRUE" counts as well as "true", but "1" does not.
    return qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString tdsServerScript()
{
    return qEnvironmentVariable("NORVANE_TDS_SERVER_SCRIPT");
}

bool isBabelfish(Connection &conn)
{
    // A failing query gives false, just like a version text without the name.
    try {
        ResultSet rs;
        rs.open(QStringLiteral("select @@version"), &conn);
        return rs.recordCount() > 0 && rs.textAt(0, 0).contains(QLatin1String("Babelfish"));
    } catch (const DbError &) {
        return false;
    }
}

} // namespace nv::test
