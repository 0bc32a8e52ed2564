#pragma once

#include <QString>

namespace nv::test {

/// The source tree (for fixtures) and the build's application folder.
QString SourceDir();
QString BuiltAppDir();
/// ../shared/fixtures beside the repository.
QString SharedFixturesDir();

/// ODBC string of the PostgreSQL test server that the test command starts
/// (psqlODBC, "PostgreSQL Unicode"); empty when none runs.
QString PostgresOdbcString();
/// Its host, port, user and database for other clients.
QString PostgresHost();
int PostgresPort();
QString PostgresUser();
QString PostgresDatabase();

} // namespace nv::test
