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

/// The source tree (for fixtures) and the build's application folder. A
/// Windows build of the tests run under Wine gets the build host's paths
/// in the Windows form of the same folders ("Z:/work/...").
QString sourceDir();
QString builtAppDir();
/// A program of the build, by its file name (CMake's $<TARGET_FILE_NAME:...>,
/// so "norvane-dict.exe" on Windows).
QString builtProgram(const QString &fileName);
/// The sample files of the source tree (tests/fixtures).
QString fixturesDir();

/// A TCP port on 127.0.0.1 that nothing listens on (0 when none could be had).
quint16 unusedLocalPort();

/// ODBC string of the PostgreSQL test server that the test command starts
/// (psqlODBC, "PostgreSQL Unicode"); empty when none runs.
QString postgresOdbcString();
/// Its host, port, user and database for other clients.
QString postgresHost();
int postgresPort();
QString postgresUser();
QString postgresDatabase();

} // namespace nv::test
