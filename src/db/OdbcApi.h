#pragma once

#include "db/DbError.h"

#include <QString>
#include <QStringList>
// Windows' ODBC headers need its types first.
#include "db/WinApi.h"
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

class QSqlDatabase;

namespace nv::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters are UTF-16");

/// The driver manager's functions: on Linux from the libodbc that the QODBC
/// plug-in has loaded (the library is not linked here), on Windows from
/// odbc32, which every Windows has (linked).
struct Api {
#define NV_ODBC(name) decltype(&::name) name = nullptr
    NV_ODBC(SQLAllocHandle);
    NV_ODBC(SQLFreeHandle);
    NV_ODBC(SQLFreeStmt);
    NV_ODBC(SQLCancel);
    NV_ODBC(SQLExecDirectW);
    NV_ODBC(SQLNumResultCols);
    NV_ODBC(SQLDescribeColW);
    NV_ODBC(SQLColAttribute);
    NV_ODBC(SQLRowCount);
    NV_ODBC(SQLMoreResults);
    NV_ODBC(SQLSetStmtAttr);
    NV_ODBC(SQLBindCol);
    NV_ODBC(SQLFetch);
    NV_ODBC(SQLGetData);
    NV_ODBC(SQLSetPos);
    NV_ODBC(SQLGetInfo);
    NV_ODBC(SQLGetDiagRecW);
    NV_ODBC(SQLGetDiagFieldW);
    NV_ODBC(SQLColumnsW);
    NV_ODBC(SQLBindParameter);
    NV_ODBC(SQLPrimaryKeysW);
    NV_ODBC(SQLGetConnectAttr);
#undef NV_ODBC
    bool ok = false;
};

/// The functions; ok is false when the driver manager is not loaded.
const Api &api();

/// The SQLHDBC of an open QODBC connection; null when there is none.
void *connectionHandle(const QSqlDatabase &db);

QString fromWide(const SQLWCHAR *s, qsizetype n);
/// A text item of SQLGetInfo on a connection handle; empty when the driver has none.
QString infoText(SQLHDBC dbc, SQLUSMALLINT item);
/// The statement's diagnostics: every message (as Qt joins them) and the
/// SQLSTATE of the first error among them (of the first record when all are
/// warnings or messages).
DbError diagError(SQLHSTMT st, const QString &fallback = QStringLiteral("Unknown database error."));
/// The error of a failed statement as the program classifies it: when the
/// driver says its connection is dead (SQL_ATTR_CONNECTION_DEAD) although
/// its diagnostic does not (FreeTDS tells a stopped server as "Unknown
/// error"), the same text with SQLSTATE 08S01, communication link failure.
DbError linkAware(SQLHDBC dbc, const DbError &error);
/// The SQLSTATE of the statement's first diagnostic; empty when none.
QString firstState(SQLHSTMT st);
/// The server's informational messages among the statement's diagnostics
/// (SQLSTATE 01000: PRINT, RAISERROR of low severity, changed database
/// context), without the driver's "[...]" prefixes.
QStringList infoMessages(SQLHSTMT st);

/// A statement handle, closed and freed with the object.
struct Statement {
    SQLHSTMT h = nullptr;
    /// Left to a cancel that is stuck in the driver: not freed.
    bool abandoned = false;
    Statement() = default;
    /// Allocates the handle on the connection; false when the driver cannot.
    bool allocate(SQLHDBC dbc);
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();
};

/// While it lives, the statement is executing (SQLExecDirect, a catalog
/// function) and can be cancelled from another thread through the
/// connection thread's CancelPoint. Only then: psqlODBC takes a cancel of a
/// statement between its fetches for a close and frees what the fetch on
/// the connection's thread is reading; a stalled fetch is ended by cutting
/// the link instead.
class Executing {
public:
    explicit Executing(Statement &st);
    ~Executing();
    Executing(const Executing &) = delete;
    Executing &operator=(const Executing &) = delete;

private:
    Statement &m_st;
};

/// Fetches the statement's rows to the end, calling row(h) on each; a failed
/// fetch throws the statement's diagnostics.
template <typename Row> void fetchEach(SQLHSTMT h, Row row)
{
    for (;;) {
        const SQLRETURN f = api().SQLFetch(h);
        if (f == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(f))
            throw diagError(h);
        row(h);
    }
}

} // namespace nv::odbc
