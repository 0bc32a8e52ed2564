#pragma once

#include <QString>

namespace nv::test {

/// The source tree (for fixtures) and the build's application folder.
QString sourceDir();
QString builtAppDir();
/// The sample files of the source tree (tests/fixtures).
QString fixturesDir();

/// ODBC string of the PostgreSQL test server that the test command starts
/// (psqlODBC, "PostgreSQL Unicode"); empty when none runs.
QString postgresOdbcString();
/// Its host, port, user and database for other clients.
QString postgresHost();
int postgresPort();
QString postgresUser();
QString postgresDatabase();

} // namespace nv::test
