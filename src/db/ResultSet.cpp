/*
 * Runs SQL through a Connection, keeps the rows it returns as a snapshot and takes edits to them.
 * Both ways to open go through openText(), which closes the old result, then has openHere() run on
 * the connection's thread; that collects everything in locals and fills the members only once the
 * caller is known to be still waiting. Reads look at pending edits first, then at values already
 * written, then at the cell store, which edits leave untouched. Edits gather in m_pending until
 * update() sends them, and moving to another record or adding one triggers that save. The base
 * table of a server's result is looked up only when updatability first matters.
 */
#include "db/ResultSet.h"

#include "db/Connection.h"
#include "db/DbLoad.h"
#include "db/DbTypes.h"
#include "db/LoadProgress.h"
#include "db/ScriptBatches.h"

#include <utility>

namespace nv {

namespace {
const QString kClosed = QStringLiteral("Operation is not allowed when the object is closed.");
const QString kNoCurrent = QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                          "Requested operation requires a current record.");
} // namespace

ResultSet::ResultSet() = default;
ResultSet::~ResultSet() = default;

namespace {

// Adds what a later batch of a script gave to the result of the batches
// before it: the first rows of the script stay the result.
void mergeBatch(LoadedResult &into, LoadedResult &&batch)
{
    // Totals are worked out before the branches below, since taking over a batch replaces
    // everything in the earlier result.
    const bool anyChange = into.rowsAffected >= 0 || batch.rowsAffected >= 0;
    const QStringList messages = into.messages + batch.messages;
    const int statements = into.statementsRun + batch.statementsRun;
    const qint64 changed = into.changed + batch.changed;
    const bool partial = into.partial || batch.partial;
    const std::optional<DbError> lost = batch.lostConnection ? batch.lostConnection : into.lostConnection;
    if (into.hasRows) {
        // Counts the batch's own first rows as one more result: with none so far, a batch that has
        // rows and 1 further result gives 0 + 1 + 1 = 2. Its first rows are appended before its
        // further ones, which keeps script order.
        into.moreResults += batch.moreResults + (batch.hasRows ? 1 : 0);
        if (batch.hasRows && batch.cells)
            into.more.push_back({std::move(batch.fields), std::move(batch.cells)});
        for (ResultRows &more : batch.more)
            into.more.push_back(std::move(more));
    } else {
        into = std::move(batch);
    }
    into.messages = messages;
    into.statementsRun = statements;
    into.changed = changed;
    into.partial = partial;
    into.lostConnection = lost;
    // Without rows the count covers the whole script: batches changing 3 and 2 rows give 5. It
    // stays -1 when neither side reported a count, so "unknown" is not shown as zero.
    if (!into.hasRows)
        into.rowsAffected = anyChange ? int(changed) : -1;
}

} // namespace

// Shares the store with the read that is still filling it. As m_storedRows stays -1 after close(),
// recordCount() follows the store's growth, and the non-empty reason makes requireUpdatable()
// refuse edits.
void ResultSet::openPreview(const std::vector<FieldInfo> &fields, std::shared_ptr<const CellStore> cells)
{
    close();
    m_fields = fields;
    m_cells = std::const_pointer_cast<CellStore>(std::move(cells));
    m_open = true;
    m_partial = true;
    m_notUpdatableReason = QStringLiteral("数据还在读取中，读取完成后才能修改");
}

void ResultSet::openRows(const ResultRows &rows, const QString &reason)
{
    close();
    m_fields = rows.fields;
    // An open result must have a store, because storedRows() dereferences m_cells without a check.
    m_cells = rows.cells ? std::const_pointer_cast<CellStore>(rows.cells) : std::make_shared<CellStore>(0);
    m_open = true;
    m_notUpdatableReason = reason;
}

void ResultSet::open(const QString &sql, Connection *conn, ResultMode mode)
{
    openText(sql, conn, mode, false);
}

void ResultSet::openScript(const QString &sql, Connection *conn, ResultMode mode)
{
    openText(sql, conn, mode, true);
}

void ResultSet::openText(const QString &sql, Connection *conn, ResultMode mode, bool script)
{
    // Closing comes first, so a text refused below leaves a closed result rather than the previous
    // rows.
    close();
    // A connection passed here becomes the active one for later calls too; null keeps the present
    // one.
    if (conn)
        m_conn = conn;
    if (!script) {
        if (m_conn)
            m_conn->requireOneStatementHere(sql);
        else
            Connection::requireOneStatement(sql);
    }
    // A connection the server dropped earlier is opened again before this
    // statement runs; the statement that failed is never run again.
    if (m_conn)
        m_conn->reopenIfDropped();
    if (!m_conn)
        throw DbError(kClosed);
    // A reading statement is given up on when its server does not answer a
    // cancel (the rows so far stay); anything that may change data is not
    // left running behind the user's back: its link is cut instead.
    const bool reading = isSingleReadingSelect(sql);
    if (!reading)
        m_conn->call([&] { openHere(sql, mode, script); }, JobKind::Read, m_waitText, m_hooks);
    else if (const std::optional<GivenUpLoad> given =
                 m_conn->load([&] { openHere(sql, mode, script); }, m_waitText, m_hooks))
        openGivenUp(sql, *given);
}

void ResultSet::openGivenUp(const QString &sql, const GivenUpLoad &given)
{
    close();
    // The rows read until the cancel, where they are: the reader may store
    // more when its server comes back, which this result never shows.
    m_cells = given.cells ? std::const_pointer_cast<CellStore>(given.cells) : std::make_shared<CellStore>(0);
    // Freezes the count at the cancel: if 500 rows were read by then and the store later grows to
    // 800, storedRows() still answers 500.
    m_storedRows = given.cells ? given.rows : 0;
    if (given.fields)
        m_fields = *given.fields;
    m_sql = sql;
    m_open = true;
    m_partial = true;
    m_pos = 0;
    m_notUpdatableReason = QStringLiteral("读取在完成前被取消了，这些数据只能查看；请刷新后再修改");
}

// Works on locals until given() has answered false, then copies them into the members. Any new
// code that touches this result or its connection after the load has to come after that check.
void ResultSet::openHere(const QString &sql, ResultMode mode, bool script)
{
    if (m_conn->state() != 1)
        throw DbError(kClosed);
    m_conn->guardFile();
    // Handed over through deliver() below: may be given up on.
    if (DbJob *job = DbJob::current())
        job->allowGiveUp();
    JobProgress jobProgress(m_progress, DbJob::current());
    // The loaders get a valid pointer even when no progress was set on this result.
    LoadProgress *progress = &jobProgress;
    // A script pasted from SQL Server's tools runs batch by batch, as the
    // tools run it, up to the first batch that fails; the program's own
    // statements are one statement and go out whole.
    const QList<ScriptBatch> batches = script ? splitBatches(sql) : QList<ScriptBatch>{ScriptBatch{sql, 1}};
    const bool sqlite = m_conn->backend() == Backend::Sqlite;
    LoadedResult r;
    // Totals of the runs that finished, kept apart so that an error can report them without the
    // failing batch.
    ScriptError::Ran before;
    // Given up on by the caller: nothing of the caller's (this result, its
    // connection) is touched any more, and what the read gave is dropped.
    DbJob *job = DbJob::current();
    // True when the caller no longer waits. The lock goes into a variable of openHere(), so it is
    // held until that function returns and covers the member assignments as well as the deliver()
    // call. Call it once per path: a second call would try to lock the same mutex while it is
    // still held.
    auto given = [job](std::unique_lock<std::mutex> &delivery) {
        if (!job)
            return false;
        delivery = std::unique_lock(job->hookMutex());
        return !job->deliver();
    };
    std::unique_lock<std::mutex> delivery;
    // What became of each batch, told after the script whether it ran to its end or not.
    std::vector<BatchOutcome> outcomes(script && batches.size() > 1 ? size_t(batches.size()) : 0);
    // Null when outcomes are not kept, as for a plain statement or a script of one batch.
    auto outcome = [&outcomes](qsizetype at) -> BatchOutcome * {
        return at >= 0 && size_t(at) < outcomes.size() ? &outcomes[size_t(at)] : nullptr;
    };
    // Declared outside the try so that the handlers and the final message can tell which batch was
    // running.
    qsizetype at = 0;
    bool rest = false; // runs of the script left when a read stopped
    try {
        bool first = true;
        for (at = 0; at < batches.size(); ++at) {
            const ScriptBatch &b = batches[at];
            // A batch with a count of 3 runs three times, unless one of the runs ends partial.
            for (int n = 0; n < b.count && !r.partial; ++n) {
                if (DbJob::currentAbandoned())
                    return;
                LoadedResult one =
                    sqlite ? loadSqlite(*m_conn, b.sql, progress, script) : loadOdbc(*m_conn, b.sql, progress, script);
                if (BatchOutcome *o = outcome(at)) {
                    // Repeated runs share one entry: three runs changing 2 rows each leave 6 in
                    // changed.
                    o->state = one.partial ? BatchOutcome::State::Stopped : BatchOutcome::State::Ran;
                    o->statements += one.statementsRun;
                    o->changed += one.changed;
                }
                // With 3 batches, a stop in the second leaves work undone (1 + 1 < 3) and ends in
                // an error below. A stop in the last run of the last batch does not, and its rows
                // are kept as a partial result.
                rest = one.partial && (n + 1 < b.count || at + 1 < batches.size());
                // The first run is taken whole, so a single statement keeps the rowsAffected its
                // loader reported.
                if (first)
                    r = std::move(one);
                else
                    mergeBatch(r, std::move(one));
                first = false;
                // Counts runs, not distinct batches: a batch repeated three times adds 3.
                before = {r.statementsRun, r.changed, before.batches + 1};
            }
            if (r.partial)
                break; // stopped, or the connection broke: no batch after it runs
        }
    } catch (const ScriptError &e) {
        if (given(delivery))
            return;
        m_conn->noteFailure(e);
        if (BatchOutcome *o = outcome(at)) {
            o->state = BatchOutcome::State::Failed;
            // The batch's own entry takes in the statements that completed on either side of the
            // failure.
            o->statements += e.before().statements + e.after().statements;
            o->changed += e.before().changed + e.after().changed;
        }
        m_batches = outcomes;
        const ScriptError::Ran inBatch = e.before();
        // Rethrown with script-wide totals: 4 statements from earlier runs and 2 in this batch
        // before the error are reported as 6.
        throw ScriptError(e.failure(),
                          {before.statements + inBatch.statements, before.changed + inBatch.changed, before.batches},
                          e.after(), outcomes);
    } catch (const DbError &e) {
        if (given(delivery))
            return;
        m_conn->noteFailure(e);
        // A plain DbError carries no counts, so only the state changes; figures from earlier runs
        // of the batch stay.
        if (BatchOutcome *o = outcome(at))
            o->state = BatchOutcome::State::Failed;
        m_batches = outcomes;
        if (outcomes.empty())
            throwScriptFailure(e, before);
        throw ScriptError(e, before, {}, outcomes);
    } catch (const std::exception &e) { // e.g. out of memory on a huge result
        if (given(delivery))
            return;
        throw DbError(QString::fromLocal8Bit(e.what()));
    }
    if (given(delivery))
        return;
    // A link lost during the read arrives as data, not as an exception, so the rows survive; the
    // connection still has to be told.
    if (r.lostConnection)
        m_conn->noteFailure(*r.lostConnection);
    m_batches = outcomes;
    // Stopped before its end: the batches after the stop never ran, so the
    // script did not run as typed and is not taken for one that did.
    if (rest)
        throw ScriptError(
            DbError(r.lostConnection
                        ? QStringLiteral("脚本在第 %1 批读取时与服务器的连接断开了，之后的部分没有执行。").arg(at + 1) +
                              QStringLiteral("\r\n") + r.lostConnection->description()
                        : QStringLiteral("脚本在第 %1 批读取时被停止，之后的部分没有执行。").arg(at + 1)),
            outcomes.empty() ? before : ScriptError::Ran{}, {}, outcomes);
    // The result opens from here on. The throws above leave it closed, with at most the batch
    // outcomes set.
    m_sql = sql;
    m_fields = std::move(r.fields);
    m_cells = r.cells ? std::move(r.cells) : std::make_shared<CellStore>(0);
    m_rowsAffected = r.rowsAffected;
    m_partial = r.partial;
    m_partialReason = r.lostConnection ? r.lostConnection->description() : QString();
    m_messages = r.messages;
    m_moreResults = r.moreResults;
    m_more = std::move(r.more);
    m_tableSql = r.tableSql;
    m_pos = 0;
    m_open = true;
    // An empty m_notUpdatableReason means updatable, so each obstacle must set one. The first that
    // applies is given: no rows, opened read-only, read-only connection, no base table. When the
    // lookup is postponed the reason stays empty until resolveBaseTable() has run.
    const bool writable = mode == ResultMode::Editable;
    if (r.hasRows && writable && !r.baseTableSql.isEmpty() && !m_conn->isReadOnly())
        m_baseTableSql = r.baseTableSql; // looked up when first needed
    else if (!r.hasRows)
        m_notUpdatableReason = QStringLiteral("语句没有返回数据行，没有可以修改的记录");
    else if (!writable)
        m_notUpdatableReason = QStringLiteral("结果以只读方式打开，不能修改");
    else if (m_conn->isReadOnly())
        m_notUpdatableReason = m_conn->readOnlyReason();
    else if (r.table.isEmpty())
        m_notUpdatableReason = QStringLiteral("不能修改这个查询的结果：%1。").arg(r.notUpdatableWhy);
}

// Const because isUpdatable() and notUpdatableReason() call it; the members it fills are mutable.
// Does nothing when no lookup is waiting.
void ResultSet::resolveBaseTable() const
{
    if (m_baseTableSql.isEmpty() || !m_open || !m_conn)
        return;
    LoadedResult r;
    // Taking the text out marks the lookup as done, so later calls return at once.
    r.baseTableSql = std::exchange(m_baseTableSql, QString());
    r.fields = m_fields;
    // The lookup fills a local result, and the members change only after the call has returned.
    m_conn->call([&] { findOdbcBaseTable(*m_conn, r); }, JobKind::Read, QStringLiteral("正在读取数据表的列信息……"));
    if (r.table.isEmpty()) {
        m_notUpdatableReason = QStringLiteral("不能修改这个查询的结果：%1。").arg(r.notUpdatableWhy);
        return;
    }
    m_fields = std::move(r.fields);
    m_tableSql = r.tableSql;
}

// Drops pending edits without saving them. The connection, progress, wait hooks and wait text
// stay, so the object can be opened again with the same settings.
void ResultSet::close()
{
    m_sql.clear();
    m_fields.clear();
    m_cells.reset();
    m_storedRows = -1;
    m_written.clear();
    m_versionLost.clear();
    m_pending.clear();
    m_adding = false;
    m_added = 0;
    m_pos = 0;
    m_open = false;
    m_notUpdatableReason.clear();
    m_rowsAffected = -1;
    m_partial = false;
    m_partialReason.clear();
    m_messages.clear();
    m_moreResults = 0;
    m_more.clear();
    m_batches.clear();
    m_tableSql.clear();
    m_baseTableSql.clear();
}

bool ResultSet::eof() const
{
    if (!m_open)
        return true;
    // A record being added counts as current even in an empty result or with the position at the
    // end.
    if (m_adding)
        return false;
    return m_pos < 0 || m_pos >= recordCount();
}

void ResultSet::moveFirst()
{
    if (!m_open)
        throw DbError(kClosed);
    move(0);
}

void ResultSet::moveNext()
{
    if (!m_open)
        throw DbError(kClosed);
    if (eof())
        throw DbError(kNoCurrent);
    // From the last record this reaches the end position: with 3 records, 2 becomes 3, where eof()
    // is true and another call throws.
    move(m_pos + 1);
}

void ResultSet::move(qint64 row)
{
    if (!m_open)
        throw DbError(kClosed);
    // Leaving a changed record saves it, as the component does.
    if (hasPendingChanges())
        update();
    // The count is read after the save, which may have added a record. Out-of-range targets are
    // pulled in: with 5 records, 9 becomes 5 (the end) and -1 becomes 0.
    m_pos = std::clamp<qint64>(row, 0, recordCount());
}

qint64 ResultSet::storedRows() const
{
    const qint64 n = m_cells->rowCount();
    return m_storedRows >= 0 ? std::min(n, m_storedRows) : n;
}

qint64 ResultSet::recordCount() const
{
    // Added records follow the stored ones, so their row numbers start at storedRows().
    return m_open ? storedRows() + m_added : 0;
}

int ResultSet::fieldIndex(const QString &name) const
{
    // When several columns share a name, the first one wins.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void ResultSet::requireCurrent() const
{
    if (!m_open)
        throw DbError(kClosed);
    if (eof())
        throw DbError(kNoCurrent);
}

QVariant ResultSet::typed(qint64 row, int col) const
{
    if (m_cells->isNull(row, col))
        return {};
    return typedValue(m_fields[size_t(col)].type, m_cells->utf8(row, col));
}

QVariant ResultSet::value(int i) const
{
    requireCurrent();
    if (i < 0 || i >= fieldCount())
        throw DbError(
            QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
    if (auto it = m_pending.find(i); it != m_pending.end())
        return it->second;
    // The new record has no row yet; without this, unset fields would show the values of the
    // record at m_pos.
    if (m_adding)
        return {};
    return valueAt(m_pos, i);
}

QVariant ResultSet::value(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral(
                          "Item cannot be found in the collection corresponding to the requested name or ordinal. (%1)")
                          .arg(name));
    return value(i);
}

// Does not check the column, so callers must pass a valid one; textAt() does check and returns
// empty text instead.
QVariant ResultSet::valueAt(qint64 row, int col) const
{
    if (auto it = m_written.find({row, col}); it != m_written.end()) {
        const QVariant &w = it->second;
        if (w.isNull())
            return {};
        const int type = m_fields[size_t(col)].type;
        // An edit may be kept as text even for a number or date field; converting it here gives
        // the same type as a loaded cell.
        if (w.typeId() == QMetaType::QString && !isTextType(type))
            return typedValue(type, w.toString().toUtf8());
        return w;
    }
    if (row >= storedRows())
        return {};
    return typed(row, col);
}

bool ResultSet::isNullAt(qint64 row, int col) const
{
    if (auto it = m_written.find({row, col}); it != m_written.end())
        return it->second.isNull();
    if (row >= storedRows())
        return true;
    return m_cells->isNull(row, col);
}

QString ResultSet::textAt(qint64 row, int col) const
{
    if (col < 0 || col >= fieldCount() || row < 0)
        return {};
    const bool binary = isBinaryType(m_fields[size_t(col)].type);
    if (auto it = m_written.find({row, col}); it != m_written.end()) {
        if (it->second.isNull())
            return {};
        const QByteArray text = cellText(it->second);
        return binary ? binaryText(text) : QString::fromUtf8(text);
    }
    if (row >= storedRows() || m_cells->isNull(row, col))
        return {};
    return binary ? binaryText(m_cells->utf8(row, col)) : m_cells->text(row, col);
}

void ResultSet::requireUpdatable() const
{
    if (!m_open)
        throw DbError(kClosed);
    // Has to precede the test, since the lookup may be what sets the reason.
    resolveBaseTable();
    if (!m_notUpdatableReason.isEmpty())
        throw DbError(m_notUpdatableReason);
}

void ResultSet::setValue(int i, const QVariant &v)
{
    requireUpdatable();
    requireCurrent();
    if (i < 0 || i >= fieldCount())
        throw DbError(
            QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
    if (m_fields[size_t(i)].readOnly)
        throw DbError(QStringLiteral("列“%1”的值由数据库给出，不能修改。").arg(m_fields[size_t(i)].name));
    // Held in memory only; a second change to the same field before update() replaces the first.
    m_pending[i] = v;
}

void ResultSet::setValue(const QString &name, const QVariant &v)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral(
                          "Item cannot be found in the collection corresponding to the requested name or ordinal. (%1)")
                          .arg(name));
    setValue(i, v);
}

void ResultSet::addNew()
{
    requireUpdatable();
    if (hasPendingChanges())
        update();
    // Taken after the save above, which moves the position when it inserts a record.
    m_posBeforeAdd = m_pos;
    m_adding = true;
    m_pending.clear();
}

qint64 ResultSet::appendKnownRow(const std::map<int, QVariant> &values)
{
    requireUpdatable();
    if (hasPendingChanges())
        update();
    // The next free row number: 10 stored and 2 added rows give 12. Nothing is sent to the
    // database here.
    const qint64 row = m_cells->rowCount() + m_added;
    ++m_added;
    for (int i = 0; i < fieldCount(); ++i) {
        const auto it = values.find(i);
        // Missing fields get an explicit null, because originalText() would otherwise ask the
        // store for a row it does not hold.
        m_written[{row, i}] = it == values.end() ? QVariant() : it->second;
    }
    m_pos = row;
    return row;
}

void ResultSet::update()
{
    requireUpdatable();
    // A new record with no values set still goes through, and insertNew() then inserts a row of
    // defaults.
    if (!m_adding && m_pending.empty())
        return;
    if (!m_adding)
        requireCurrent();
    // Both writers clear m_pending only after the statement has succeeded, so a failed save can be
    // corrected and tried again.
    m_conn->call([this] { m_adding ? insertNew() : writeChanges(); }, JobKind::Write, QStringLiteral("正在保存修改……"));
}

void ResultSet::cancelUpdate()
{
    m_pending.clear();
    if (m_adding) {
        m_adding = false;
        // Returns to the record that was current when addNew() was called.
        m_pos = m_posBeforeAdd;
    }
}

bool ResultSet::hasPendingChanges() const
{
    return m_adding || !m_pending.empty();
}

} // namespace nv
