#pragma once

#include "db/CellStore.h"
#include "db/DbError.h"
#include "db/ResultSet.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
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
    /// ODBC: the text whose rows these are, while its base table (table,
    /// tableSql and the fields' base columns, key and read-only marks) is
    /// still to be looked up: a load that is only viewed never asks the
    /// catalog (a fresh session's catalog queries can take long).
    QString baseTableSql;
    bool partial = false; // the read was stopped: cells hold the rows read until then
    int moreResults = 0;  // row-returning results after the first
    /// Their rows, in order, when the loader was asked to keep them (the
    /// user's script); a stopped read keeps the rows read until then.
    std::vector<ResultRows> more;
    QStringList messages;  // the server's informational messages (PRINT and the like), in order
    int statementsRun = 0; // statements seen to complete (a row count or rows)
    qint64 changed = 0;    // rows they changed, as far as the server said
    /// The link to the server broke while the rows came: cells hold the rows
    /// read until then (partial is set); the connection is to be marked dropped.
    std::optional<DbError> lostConnection;
};

/// A statement of a text of several failed after others had run (their
/// changes stand): the server's error, then what ran before it and after
/// it, in the description.
class ScriptError : public DbError {
public:
    /// What ran of the text: statements seen to complete (with a row count
    /// or rows; under SET NOCOUNT ON none are), the rows they changed, and
    /// whole batches (before GO lines) that ran.
    struct Ran {
        int statements = 0;
        qint64 changed = 0;
        int batches = 0;
        bool any() const { return statements > 0 || batches > 0; }
    };
    /// batches: what became of each batch of a script of several (told after the rest).
    ScriptError(const DbError &failure, Ran before, Ran after, const std::vector<BatchOutcome> &batches = {});

    const DbError &failure() const { return m_failure; }
    Ran before() const { return m_before; }
    Ran after() const { return m_after; }

private:
    DbError m_failure;
    Ran m_before, m_after;
};

/// Throws the error to report for a failure of one statement of a text: the
/// failure itself when nothing else ran, else a ScriptError.
[[noreturn]] void throwScriptFailure(const DbError &failure, ScriptError::Ran before, ScriptError::Ran after = {});

/// Runs the text and reads the rows of its first row-returning statement
/// (with keepAll, those of every later one too, into `more`).
/// `progress` (may be null) hears how the read goes and can stop it; a
/// stopped read runs none of the statements after it.
/// \throws DbError
LoadedResult loadSqlite(Connection &conn, const QString &sql, LoadProgress *progress = nullptr, bool keepAll = false);
/// \throws DbError
LoadedResult loadOdbc(Connection &conn, const QString &sql, LoadProgress *progress = nullptr, bool keepAll = false);
/// Looks up the base table of a result of loadOdbc whose baseTableSql is
/// set, on its connection (reopened when it was dropped): fills table,
/// tableSql and the fields' base columns, key and read-only marks, or
/// notUpdatableWhy. Never throws: a catalog that cannot be read is a reason.
void findOdbcBaseTable(Connection &conn, LoadedResult &r);

} // namespace nv
