#pragma once

#include "db/DbError.h"

#include <QString>
#include <QStringList>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

class QSqlDatabase;

namespace nv::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters are UTF-16");

/// The driver manager's functions, from the libodbc that the QODBC plug-in
/// has loaded (the library is not linked here).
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
    NV_ODBC(SQLColumnsW);
    NV_ODBC(SQLBindParameter);
    NV_ODBC(SQLPrimaryKeysW);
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
/// The SQLSTATE of the statement's first diagnostic; empty when none.
QString firstState(SQLHSTMT st);
/// The server's informational messages among the statement's diagnostics
/// (SQLSTATE 01000: PRINT, RAISERROR of low severity, changed database
/// context), without the driver's "[...]" prefixes.
QStringList infoMessages(SQLHSTMT st);

/// A statement handle, closed and freed with the object. While it lives it
/// can be cancelled from another thread (CancelPoint of the connection's thread).
struct Statement {
    SQLHSTMT h = nullptr;
    Statement() = default;
    /// Allocates the handle on the connection; false when the driver cannot.
    bool allocate(SQLHDBC dbc);
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();
};

} // namespace nv::odbc
