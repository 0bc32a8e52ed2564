/*
 * Answers questions about the test environment: where sources and built programs lie, which port
 * is free, how to reach PostgreSQL. Settings come from environment variables, the folders and most
 * server settings with a default, and both root folders pass through hostPath before other paths
 * are built on them.
 */
#include "support/TestEnv.h"

#include "db/ResultSet.h"

#include <QDir>
#include <QHostAddress>
#include <QTcpServer>

namespace nv::test {

// Under Wine a path from the root is the same folder on drive Z:, whatever
// drive the program was started on.
QString hostPath(const QString &path)
{
#ifdef _WIN32
    // "/work/a" becomes "Z:/work/a"; "//server/share" is already a network path and stays as it
    // is.
    if (path.startsWith(u'/') && !path.startsWith(QLatin1String("//")))
        return QStringLiteral("Z:") + path;
#endif
    return path;
}

QString sourceDir()
{
    return hostPath(qEnvironmentVariable("NORVANE_SOURCE_DIR", QStringLiteral(NORVANE_SOURCE_DIR_DEFAULT)));
}
QString builtAppDir()
{
    return hostPath(qEnvironmentVariable("NORVANE_APP_DIR", QStringLiteral(NORVANE_APP_DIR_DEFAULT)));
}
QString builtProgram(const QString &fileName)
{
    return QDir(builtAppDir()).filePath(fileName);
}

quint16 unusedLocalPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    // Read before close(): a server that no longer listens reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QString fixturesDir()
{
    return QDir(sourceDir()).absoluteFilePath("tests/fixtures");
}

QString postgresHost()
{
    return qEnvironmentVariable("NORVANE_PG_HOST", "127.0.0.1");
}
int postgresPort()
{
    // Unset or not a number gives 0, which postgresOdbcString takes as no server.
    return qEnvironmentVariable("NORVANE_PG_PORT").toInt();
}
QString postgresUser()
{
    return qEnvironmentVariable("NORVANE_PG_USER", "postgres");
}
QString postgresDatabase()
{
    return qEnvironmentVariable("NORVANE_PG_DB", "norvane_test");
}

QString postgresOdbcString()
{
    if (postgresPort() == 0)
        return {};
    return QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=;")
        .arg(postgresHost())
        .arg(postgresPort())
        .arg(postgresDatabase(), postgresUser());
}

void executeScript(Connection &conn, const QString &sql)
{
    ResultSet rs;
    rs.openScript(sql, &conn);
    rs.close();
}

} // namespace nv::test
