#include "db/LoginAttempt.h"

#include "db/OdbcApi.h"

#include <algorithm>
#include <iterator>

namespace nv {

namespace {

// Every diagnostic record of the connection handle, joined as Qt joins them
// (each text once, separated by a blank); the SQLSTATE and native error of
// a refused login's record when there is one (Microsoft's drivers put it
// first, FreeTDS after its own), else of the first error record.
void readDiagnostics(SQLHDBC dbc, OdbcLoginResult &result)
{
    bool refused = false;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLWCHAR message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRecW(SQL_HANDLE_DBC, dbc, i, state, &native, message, SQLSMALLINT(std::size(message)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        const QString text =
            odbc::fromWide(message, std::clamp<qsizetype>(length, 0, qsizetype(std::size(message)) - 1)).trimmed();
        if (!text.isEmpty() && !result.text.contains(text))
            result.text += (result.text.isEmpty() ? QString() : QStringLiteral(" ")) + text;
        const QString code = odbc::fromWide(state, SQL_SQLSTATE_SIZE);
        const bool isRefusal = code.startsWith(QLatin1String("28"));
        if (refused || code.startsWith(QLatin1String("01")))
            continue;
        if (result.sqlState.isEmpty() || isRefusal) {
            result.sqlState = code;
            result.nativeError = int(native);
            refused = isRefusal;
        }
    }
}

} // namespace

OdbcLoginResult attemptOdbcLogin(const QString &odbcString, int timeoutSeconds)
{
    OdbcLoginResult result;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        result.text = QStringLiteral("The ODBC driver manager could not be started.");
        return result;
    }
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        result.text = QStringLiteral("The ODBC driver manager could not be started.");
        return result;
    }
    SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(SQLULEN(timeoutSeconds > 0 ? timeoutSeconds : 5)), 0);
    QString in = odbcString;
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR *>(in.data()), SQL_NTS, nullptr, 0,
                                           &outLength, SQL_DRIVER_NOPROMPT);
    result.ok = SQL_SUCCEEDED(rc);
    if (result.ok) {
        SQLDisconnect(dbc);
    } else {
        readDiagnostics(dbc, result);
        if (result.text.isEmpty())
            result.text = QStringLiteral("Unknown database error.");
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return result;
}

} // namespace nv
