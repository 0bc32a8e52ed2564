#pragma once

#include "db/DbError.h"

#include <QString>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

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
#undef NV_ODBC
    bool ok = false;
};

/// The functions; ok is false when the driver manager is not loaded.
const Api &api();

QString fromWide(const SQLWCHAR *s, qsizetype n);
/// The statement's diagnostics: every message (as Qt joins them) and the
/// SQLSTATE of the first.
DbError diagError(SQLHSTMT st, const QString &fallback = QStringLiteral("Unknown database error."));
/// The SQLSTATE of the statement's first diagnostic; empty when none.
QString firstState(SQLHSTMT st);

/// A statement handle, closed and freed with the object.
struct Statement {
    SQLHSTMT h = nullptr;
    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();
};

} // namespace nv::odbc
