#pragma once

#include "platform/CellStore.h"
#include "platform/DbError.h"
#include "platform/ResultSet.h"

#include <QSqlQuery>
#include <QString>
#include <memory>
#include <vector>

namespace nv {

class Connection;

/// What running one SQL text gave: the first row-returning statement's
/// fields and rows, or, when no statement returned rows, the rows changed.
struct LoadedResult {
    bool hasRows = false;
    std::vector<FieldInfo> fields;
    std::shared_ptr<CellStore> cells;
    int rowsAffected = -1;
    QString table;           // the one base table of every column; empty: none
    QString tableSql;        // the same, ready to stand in SQL
    QString notUpdatableWhy; // when table is empty
};

/// The error of a failed ODBC statement, with the SQLSTATE of its first
/// diagnostic record (Qt keeps only the native error number).
DbError odbcStatementError(const QSqlQuery &q);

/// \throws DbError
LoadedResult loadSqlite(Connection &conn, const QString &sql);
/// \throws DbError
LoadedResult loadOdbc(Connection &conn, const QString &sql);

} // namespace nv
