#pragma once

#include <QString>

namespace nv {
class Connection;
}

namespace nv::test {

/// Runs a set-up text of several statements (or T-SQL's IF ... DROP) as a
/// script runs, as typed: Connection::execute takes one statement only.
/// \throws DbError
void executeScript(Connection &conn, const QString &sql);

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
