#include "support/TestEnv.h"

#include <QDir>

namespace nv::test {

QString SourceDir() { return qEnvironmentVariable("NORVANE_SOURCE_DIR", QStringLiteral(NORVANE_SOURCE_DIR_DEFAULT)); }
QString BuiltAppDir() { return qEnvironmentVariable("NORVANE_APP_DIR", QStringLiteral(NORVANE_APP_DIR_DEFAULT)); }
QString SharedFixturesDir() { return QDir(SourceDir()).absoluteFilePath("../shared/fixtures"); }

QString PostgresHost() { return qEnvironmentVariable("NORVANE_PG_HOST", "127.0.0.1"); }
int PostgresPort() { return qEnvironmentVariable("NORVANE_PG_PORT").toInt(); }
QString PostgresUser() { return qEnvironmentVariable("NORVANE_PG_USER", "postgres"); }
QString PostgresDatabase() { return qEnvironmentVariable("NORVANE_PG_DB", "norvane_test"); }

QString PostgresOdbcString()
{
    if (PostgresPort() == 0)
        return {};
    return QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=;")
        .arg(PostgresHost())
        .arg(PostgresPort())
        .arg(PostgresDatabase(), PostgresUser());
}

} // namespace nv::test
