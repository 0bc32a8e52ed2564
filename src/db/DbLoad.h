#pragma once

#include "db/CellStore.h"
#include "db/DbError.h"
#include "db/ResultSet.h"

#include <QSqlQuery>
#include <QString>
#include <memory>
#include <vector>

namespace nv {

class Connection;
class LoadProgress;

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
    bool partial = false;    // the read was stopped: cells hold the rows read until then
};

/// The error of a failed ODBC statement, with the SQLSTATE of its first
/// diagnostic record (Qt keeps only the native error number).
DbError odbcStatementError(const QSqlQuery &q);

/// Runs the text and reads the rows of its first row-returning statement.
/// `progress` (may be null) hears how the read goes and can stop it; a
/// stopped read runs none of the statements after it.
/// \throws DbError
LoadedResult loadSqlite(Connection &conn, const QString &sql, LoadProgress *progress = nullptr);
/// \throws DbError
LoadedResult loadOdbc(Connection &conn, const QString &sql, LoadProgress *progress = nullptr);

} // namespace nv
