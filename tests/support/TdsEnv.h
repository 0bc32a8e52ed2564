#pragma once

#include <QString>
#include <gtest/gtest.h>

namespace nv {
class Connection;
}

namespace nv::test {

/// The TDS (SQL Server protocol) server the tds tests run against, named by
/// NORVANE_TDS_HOST, NORVANE_TDS_PORT, NORVANE_TDS_USER and
/// NORVANE_TDS_PASSWORD. The test command starts one from the bundle beside
/// the repository; set the four from outside to run the same tests against
/// a real SQL Server (the login needs the right to create databases).
struct TdsServer {
    QString host;
    int port = 0;
    QString user;
    QString password;

    bool isSet() const { return !host.isEmpty() && port > 0; }
    /// The server name as a user types it in the login dialog: "host,port".
    QString serverName() const;
    /// The login's catalog connection string (ODBC driver "SQL Server") on a database.
    QString catalogString(const QString &database) const;
    /// The login's account-set connection string (SQLOLEDB) on a database.
    QString accountString(const QString &database) const;
};

TdsServer tdsServer();
/// Why the tds tests cannot run here; empty when a server is named.
QString tdsMissingReason();
/// The environment says this is a CI run (CI=true): a missing server is a failure there.
bool runsInCi();
/// The bundle's tds-server script (NORVANE_TDS_SERVER_SCRIPT), for tests that
/// start and stop servers of their own; empty when the tests use an outside server.
QString tdsServerScript();
/// True when the server behind the connection is Babelfish, the test peer,
/// whose known differences from SQL Server some assertions skip.
bool isBabelfish(Connection &conn);

} // namespace nv::test

/// Skips the calling test, naming the reason, when no TDS server is named;
/// in CI it fails instead.
#define NV_REQUIRE_TDS()                                                                                               \
    do {                                                                                                               \
        const QString nvTdsWhy = ::nv::test::tdsMissingReason();                                                       \
        if (!nvTdsWhy.isEmpty()) {                                                                                     \
            if (::nv::test::runsInCi())                                                                                \
                GTEST_FAIL() << nvTdsWhy.toStdString() << " (CI=true: the bundled server must run)";                   \
            GTEST_SKIP() << nvTdsWhy.toStdString();                                                                    \
        }                                                                                                              \
    } while (0)
