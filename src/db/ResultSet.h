#pragma once

#include "db/CellStore.h"
#include "db/DbError.h"
#include "db/DbJob.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <map>
#include <memory>
#include <set>

namespace nv {

class Connection;
class LoadProgress;

/// What the caller means to do with a result: only read it, or edit its
/// rows (written back by update() when the result is updatable).
enum class ResultMode { ReadOnly, Editable };

/// Numeric data-type codes of the fields, as the database-access component
/// of the Windows tool reports them (shown in the view grid's type row).
enum DataTypeCode {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBoolean = 11,
    adTinyInt = 17,
    adBigInt = 20,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205
};

/// What became of one batch of a script (the text between GO lines, see
/// splitBatches) when it ran, all its runs (GO n) together.
struct BatchOutcome {
    enum class State { NotRun, Ran, Failed, Stopped };
    State state = State::NotRun;
    int statements = 0; ///< statements seen to complete (none are under SET NOCOUNT ON)
    qint64 changed = 0; ///< the rows they changed
};
/// The batches one by one ("第 1 批：已执行，修改了 3 行；第 2 批：出错；第 3 批：没有执行"),
/// after "各批的结果："; empty for a script of one batch.
QString batchOutcomeText(const std::vector<BatchOutcome> &batches);
/// The rows all batches changed; -1 when none told its count.
qint64 batchRowsChanged(const std::vector<BatchOutcome> &batches);

/// A field of a result. For a server's result the base table's members
/// (baseTable, baseColumn, primaryKey, readOnly, rowVersion) are filled when
/// the result is first asked whether it is updatable.
struct FieldInfo {
    QString name;
    int type = adVarWChar; // DataTypeCode
    QString baseTable;     // table the column comes from, empty when computed or unknown
    QString baseColumn;
    bool primaryKey = false;
    /// The server gives the column's values (an identity, timestamp or
    /// computed column): shown, never written.
    bool readOnly = false;
    /// A T-SQL timestamp (rowversion) column: any write of the row changes
    /// it, so it always takes part in finding the row for a write.
    bool rowVersion = false;
    /// The column's type as the catalog names it, in lower case
    /// ("datetime2", "time", ...; the system type of an alias type); empty
    /// until the base table is looked up, and on SQLite.
    QString serverType;
};

/// The fields and rows of one row-returning result of a script after its
/// first (read only).
struct ResultRows {
    std::vector<FieldInfo> fields;
    std::shared_ptr<const CellStore> cells;
};

/// A client-side snapshot of a query's rows: field metadata, the rows in a
/// shared CellStore, and the edits waiting to be written. Opened editable
/// (ResultMode::Editable) on a single base table it is updatable: update()
/// writes the changed row with a parameterised UPDATE located by the primary
/// key, or by all original values when the table has none.
class ResultSet {
public:
    ResultSet();
    ~ResultSet();

    void setActiveConnection(Connection *c) { m_conn = c; }
    Connection *activeConnection() const { return m_conn; }

    /// Runs sql on conn (or the active connection) and reads every row of
    /// its first row-returning statement. A statement that returns no rows
    /// leaves an open, empty result with no fields and rowsAffected() set.
    /// For the program's own statements: a text that holds more than one is
    /// refused before anything is sent (Connection::requireOneStatement);
    /// openScript runs the user's script as typed.
    /// \throws DbError
    void open(const QString &sql, Connection *conn = nullptr, ResultMode mode = ResultMode::ReadOnly);
    /// The same for the user's script: every statement of the text runs, as
    /// typed, in order; the rows are those of the first that returns rows.
    /// \throws DbError
    void openScript(const QString &sql, Connection *conn = nullptr, ResultMode mode = ResultMode::ReadOnly);

    /// A read-only view of rows that another result is still reading (see
    /// DbJob::rowsSoFar): recordCount() grows as they come. Never updatable.
    void openPreview(const std::vector<FieldInfo> &fields, std::shared_ptr<const CellStore> cells);

    /// Told how open() reads its rows, and able to stop it (not owned; null
    /// for none). A stopped read leaves an open result with the rows read
    /// until then, and isPartial() true.
    void setProgress(LoadProgress *p) { m_progress = p; }
    LoadProgress *progress() const { return m_progress; }
    /// What the waiting thread does while open() runs (see WaitHooks) and
    /// what its progress window says.
    void setWaitHooks(WaitHooks hooks) { m_hooks = std::move(hooks); }
    void setWaitText(const QString &text) { m_waitText = text; }
    /// The last open() was stopped before it had read every row.
    bool isPartial() const { return m_partial; }
    /// Why a partial read ended, when not by the progress: the link to the
    /// server broke (the connection is then marked dropped). Empty otherwise.
    const QString &partialReason() const { return m_partialReason; }
    /// The server's informational messages while the text ran (PRINT and the like).
    const QStringList &messages() const { return m_messages; }
    /// Row-returning results of the text after the first.
    int moreResultCount() const { return m_moreResults; }
    /// After openScript: the rows of those results, in order (this result
    /// holds the first); open() keeps none.
    const std::vector<ResultRows> &moreResults() const { return m_more; }
    /// Shows rows read elsewhere (another result of a script), complete and
    /// only to view; `reason` says why they cannot be changed.
    void openRows(const ResultRows &rows, const QString &reason);
    /// After openScript, whether it succeeded or threw: what became of each
    /// batch of the script. A script stopped in a batch before its last is
    /// not run to its end: openScript throws, saying which batches ran.
    const std::vector<BatchOutcome> &batchOutcomes() const { return m_batches; }

    bool eof() const;
    void moveFirst();
    void moveNext();
    /// Current record index (0-based); move() sets it for random access
    /// (recordCount() is the end). Leaving a record with pending edits
    /// saves them first, as update() does, and stays put when that fails.
    qint64 position() const { return m_pos; }
    void move(qint64 row);
    qint64 recordCount() const;

    int fieldCount() const { return int(m_fields.size()); }
    const FieldInfo &field(int i) const { return m_fields[size_t(i)]; }
    /// Index of a field by name, compared without regard to case; -1 when missing.
    int fieldIndex(const QString &name) const;

    /// Value of the current record (with this result's own edits), typed by
    /// the field; a Null is a null QVariant.
    /// \throws DbError when no current record or no such field
    QVariant value(int i) const;
    QVariant value(const QString &name) const;
    QVariant valueAt(qint64 row, int col) const;
    bool isNullAt(qint64 row, int col) const;
    /// A cell as text: as stored, binary data as "0x" and hex digits; empty for Null.
    QString textAt(qint64 row, int col) const;
    /// Changes a value of the current record; written by update(). Text is
    /// converted to the field's type when written; empty text in a non-text
    /// field and a null QVariant write Null.
    /// \throws DbError when the result is not updatable (notUpdatableReason()) or has no current record
    void setValue(int i, const QVariant &v);
    void setValue(const QString &name, const QVariant &v);

    void addNew();
    /// Adds a record this result did not read: values (by field index; a
    /// field not given is Null) that a row of the base table is known to
    /// hold, e.g. from the edit journal. It becomes the current record;
    /// setValue() and update() write it as they write a loaded record,
    /// located by its key and the original values of the changed columns,
    /// and refuse it as a conflict when the row no longer holds them.
    /// \throws DbError when the result is not updatable
    qint64 appendKnownRow(const std::map<int, QVariant> &values);
    /// Writes the current record's pending changes (or the new record).
    /// The row is located by its primary key plus the original values of the
    /// changed columns, or by all original values when the table has no key;
    /// a statement that would change no row or more than one is undone.
    /// \throws DbError: the driver's message; the refusal of a whole number beyond 64 bits for an
    /// integer field (nothing is written); "该行已被其他用户修改或删除，未能保存。" when
    /// the row is gone or holds other values than were loaded; what is the
    /// matter when its values cannot be matched exactly or match more than
    /// one row. The pending edits are kept on failure.
    void update();
    // isWriteConflict(e) tells the conflict apart from the driver's errors.
    /// Drops the pending edits of the current record.
    void cancelUpdate();
    bool hasPendingChanges() const;

    /// Whether update() can write rows back, and why not when it cannot.
    /// The first of these calls on a server's result looks up its base
    /// table in the catalog (the fields' baseColumn, primaryKey, readOnly
    /// and rowVersion are known from then on).
    bool isUpdatable() const
    {
        resolveBaseTable();
        return m_open && m_notUpdatableReason.isEmpty();
    }
    const QString &notUpdatableReason() const
    {
        resolveBaseTable();
        return m_notUpdatableReason;
    }

    int rowsAffected() const { return m_rowsAffected; }
    /// The base table of an updatable result, as it stands in the row writes' SQL.
    const QString &tableSql() const { return m_tableSql; }
    /// 1 while open, 0 when closed.
    int state() const { return m_open ? 1 : 0; }
    void close();

    /// The rows as loaded (edits written by update() are kept beside them).
    std::shared_ptr<const CellStore> cells() const { return m_cells; }

private:
    void openText(const QString &sql, Connection *conn, ResultMode mode, bool script);
    /// The open on the connection's thread.
    void openHere(const QString &sql, ResultMode mode, bool script);
    /// A load given up on: the rows it had read, partial and only to view.
    void openGivenUp(const QString &sql, const GivenUpLoad &given);
    /// The rows of the store that are this result's.
    qint64 storedRows() const;
    /// Looks the base table up when it is still to be looked up.
    void resolveBaseTable() const;
    QVariant typed(qint64 row, int col) const;
    void requireCurrent() const;
    void requireUpdatable() const;
    /// The connection's database, reopened when it dropped; refuses a read-only or closed one.
    /// \throws DbError
    QSqlDatabase writableDatabase() const;
    void writeChanges();
    /// The text of a column of the current record as loaded or as last written.
    QByteArray originalText(int col) const;
    /// The condition that finds a column of the current record by its
    /// original value, bound in full (an integer key keeps its 64 bits);
    /// appends the value to bind.
    QString locate(QSqlDatabase &db, int col, QVariantList &values) const;
    /// After a write that found no row: the columns that kept it from being
    /// found when the row, read back by the others, still holds what was
    /// loaded (so no other user changed it); empty otherwise.
    QStringList unmatchedColumns(QSqlDatabase &db, const std::vector<int> &used) const;
    void insertNew();

    // Known once resolveBaseTable() has run: the base table ready to stand
    // in SQL, the fields' catalog marks and whether the result is updatable.
    mutable QString m_tableSql;
    mutable QString m_baseTableSql; // the text whose base table is still to be looked up
    qint64 m_posBeforeAdd = 0;

    Connection *m_conn = nullptr;
    QString m_sql;
    mutable std::vector<FieldInfo> m_fields;
    std::shared_ptr<CellStore> m_cells;
    qint64 m_storedRows = -1; // a load given up on: its rows of m_cells (-1: all of them)
    // Written-back values by (row, col); they override m_cells.
    std::map<std::pair<qint64, int>, QVariant> m_written;
    // Rows written whose new row version could not be read back.
    std::set<qint64> m_versionLost;
    // Pending edits of the current record.
    std::map<int, QVariant> m_pending;
    bool m_adding = false;
    qint64 m_added = 0; // rows appended by addNew/update, kept in m_written
    qint64 m_pos = 0;
    bool m_open = false;
    mutable QString m_notUpdatableReason;
    int m_rowsAffected = -1;
    LoadProgress *m_progress = nullptr;
    WaitHooks m_hooks;
    QString m_waitText;
    bool m_partial = false;
    QString m_partialReason;
    QStringList m_messages;
    int m_moreResults = 0;
    std::vector<ResultRows> m_more;
    std::vector<BatchOutcome> m_batches;
};

/// Whether an error of ResultSet::update is the conflict: the row changed
/// or went since it was read (no row, or more than one, matched).
bool isWriteConflict(const DbError &e);

} // namespace nv
