#pragma once

#include <QString>

namespace nv {

/// Tries a real login with a server name, login name and password as typed
/// in the login dialog and keeps no connection. A server name that is an
/// existing local folder (the embedded server) succeeds when the folder
/// exists; any other name is tried through the SQL Server ODBC driver with a
/// short login timeout, on master (so a login whose default database is
/// gone still passes). Returns empty text on success, else the driver's
/// description of the failure (never the password).
QString testDatabaseLogin(const QString &server, const QString &user, const QString &password, int timeoutSeconds = 5);

} // namespace nv
