/*
 * Tells the tests where their source tree, application folder and PostgreSQL server are, reading
 * the environment afresh on each call, and runs set-up SQL scripts on a given connection.
 */
#include "support/TestEnv.h"

#include "db/ResultSet.h"

#include <QDir>

namespace nv::test {

QString sourceDir() { return qEnvironmentVariable("NORVANE_SOURCE_DIR", QStringLiteral(NORVANE_SOURCE_DIR_DEFAULT)); }
QString builtAppDir() { return qEnvironmentVariable("NORVANE_APP_DIR", QStringLiteral(NORVANE_APP_DIR_DEFAULT)); }
QString fixturesDir() { return QDir(sourceDir()).absoluteFilePath("tests/fixtures"); }

QString postgresHost() { return qEnvironmentVariable("NORVANE_PG_HOST", "127.0.0.1"); }
// Unset or not a number gives 0, which postgresOdbcString takes as no server.
int postgresPort() { return qEnvironmentVariable("NORVANE_PG_PORT").toInt(); }
QString postgresUser() { return qEnvironmentVariable("NORVANE_PG_USER", "postgres"); }
QString postgresDatabase() { return qEnvironmentVariable("NORVANE_PG_DB", "norvane_test"); }

QString postgresOdbcString()
{
    if (postgresPort() == 0)
        return {};
    // The last arg takes both strings at once, so a %4 within the database name is not replaced.
    return QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=;")
        .arg(postgresHost())
        .arg(postgresPort())
        .arg(postgresDatabase(), postgresUser());
}

void executeScript(Connection &conn, const QString &sql)
{
    ResultSet rs;
    rs.openScript(sql, &conn, adOpenForwardOnly, adLockReadOnly);
    rs.close();
}

} // namespace nv::test
