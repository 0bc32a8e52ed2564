#pragma once

#include <QString>

namespace nv {

/// How one login through the driver manager went.
struct OdbcLoginResult {
    bool ok = false;
    QString text;     // the driver's description of the failure; empty on success
    QString sqlState; // SQLSTATE of the failure (of a refused login's record first); empty when not known
    int nativeError = 0;
};

/// Opens one ODBC connection with the complete string, waiting up to the
/// login time limit, and closes it again (LoginAttemptLinux.cpp: through
/// QODBC, whose error of a failed open carries no SQLSTATE;
/// LoginAttemptWindows.cpp: through odbc32, reading every diagnostic
/// record). Runs on the calling thread.
OdbcLoginResult attemptOdbcLogin(const QString &odbcString, int timeoutSeconds);

} // namespace nv
