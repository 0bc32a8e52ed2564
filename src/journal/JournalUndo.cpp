/*
 * Puts journaled changes back, one outcome for each distinct id asked for. Each entry is read from
 * the journal, screened for reasons it cannot be undone, and matched to a connection by server and
 * database. A row is then written back through the editable result set, a list through the
 * caller's writer, and both go ahead only against the values the journal recorded as left behind.
 * The undo runs inside an UndoScope, so the entries it starts point to the one they put back. A
 * DbError during one undo becomes that entry's outcome and the remaining entries are still tried.
 */
#include "journal/JournalUndo.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DbTypes.h"
#include "db/ResultSet.h"
#include "journal/Journal.h"

#include <algorithm>
#include <map>

namespace nv {

namespace {

using Result = UndoOutcome::Result;

// Matches the table's own column name first, whatever its case, and falls back to the result set's
// lookup by field name. Callers take a negative index as a column that is gone.
int columnIndex(const ResultSet &rs, const QString &column)
{
    for (int i = 0; i < rs.fieldCount(); ++i)
        if (rs.field(i).baseColumn.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return rs.fieldIndex(column);
}

/// The table opened for writing, without reading any of its rows.
std::unique_ptr<ResultSet> openTable(Connection &conn, const JournalEntry &e, bool rows)
{
    auto rs = std::make_unique<ResultSet>();
    // The condition 1=0 matches no row but still brings the columns, which is enough for undoRow;
    // undoList asks for the rows because it compares them all.
    rs->open(QStringLiteral("select * from ") + e.tableSql + (rows ? QString() : QStringLiteral(" where 1=0")), &conn,
             ResultMode::Editable);
    return rs;
}

/// The row version a row holds after the program's own journaled writes
/// since `version`: each done write of the table that found the row by one
/// version gave it the next (an undo of a later entry among them).
QVariant latestOwnVersion(const Journal &journal, const JournalEntry &e, const QString &column, QVariant version)
{
    if (version.isNull())
        return version;
    // Maps the version a write found to the version it left. Entries come newest first and
    // emplace() keeps the first, so for a repeated version the newest write counts.
    std::map<QByteArray, QVariant> next;
    for (const JournalEntry &w : journal.entries({{{e.server, e.database}}, e.table, {}})) {
        if (w.kind != JournalKind::Row || w.status != JournalStatus::Done || w.id <= e.id)
            continue;
        for (const JournalCell *c : w.cellsOf(JournalCell::Role::Version))
            if (c->column == column && !c->before.isNull() && !c->after.isNull())
                next.emplace(c->before.toByteArray(), c->after);
    }
    // Say entry 5 left version B, entry 8 went from B to C, and its undo, entry 9, from C to D:
    // undoing 5 starts at B and ends at D. The bound on the steps ends the walk even if versions
    // form a circle.
    for (size_t step = 0; step <= next.size(); ++step) {
        const auto it = next.find(version.toByteArray());
        if (it == next.end())
            break;
        version = it->second;
    }
    return version;
}

// For a price changed from 10 to 12, `now` holds the key and 12, and `back` holds 10: the row is
// looked for with 12 and gets 10. Every check on the table and its columns comes before the
// journal entry is started, so a refusal there leaves no entry behind.
UndoOutcome undoRow(Journal &journal, Connection &conn, const JournalEntry &e)
{
    UndoOutcome out{e.id, Result::Failed, e.table, {}};
    std::unique_ptr<ResultSet> rs = openTable(conn, e, false);
    if (!rs->isUpdatable()) {
        out.message = rs->notUpdatableReason();
        return out;
    }
    std::map<int, QVariant> now, back;
    for (const JournalCell &c : e.cells) {
        const int i = columnIndex(*rs, c.column);
        if (i < 0) {
            out.message = QStringLiteral("数据表“%1”中已经没有列“%2”。").arg(e.table, c.column);
            return out;
        }
        if (c.role == JournalCell::Role::Key) {
            now[i] = c.before;
        } else if (c.role == JournalCell::Role::Version) {
            // The version the write left, or that the program's own later
            // writes of the row left (Null when not known: refused).
            now[i] = latestOwnVersion(journal, e, c.column, c.after);
        } else if (c.role == JournalCell::Role::Change) {
            // Only changed columns go into `back`; key and version columns serve to find the row
            // and are not written.
            now[i] = c.after;
            back[i] = c.before;
        }
    }
    // The row as the journal left it, written back through the row write:
    // located by its key and the "after" values, so a row changed since is refused.
    const qint64 row = rs->appendKnownRow(now);
    // Must stand before rowWriteStarts(), as only entries started while the scope lives are linked
    // to e.
    Journal::UndoScope scope(journal, e.id);
    // Started outside the try block: if the journal refuses, the exception leaves before anything
    // is written and undoOne() reports it.
    const qint64 undo = journal.rowWriteStarts(*rs, row, back);
    try {
        for (const auto &[i, v] : back)
            rs->setValue(i, v);
        rs->update();
    } catch (const DbError &error) {
        // The undo's own entry is ended on failure too, so it does not stay pending.
        journal.writeEnded(undo, &error, -1);
        out.result = isWriteConflict(error) ? Result::ChangedSince : Result::Failed;
        out.message = isWriteConflict(error) ? QStringLiteral("这一行在记录之后又被修改过（或已删除），没有撤销。")
                                             : error.description();
        return out;
    }
    // Reached only after update() has returned without an error, so the undo is not recorded as
    // written too early.
    journal.rowWritten(undo, *rs, row);
    journal.writeEnded(undo, nullptr, 1);
    out.result = Result::Undone;
    return out;
}

/// A List entry's rows (Was or Is) in the given columns.
std::vector<QVariantList> listImage(const JournalEntry &e, JournalCell::Role role, const QStringList &columns)
{
    std::map<int, QVariantList> rows;
    for (const JournalCell *c : e.cellsOf(role)) {
        const qsizetype at = columns.indexOf(c->column);
        if (at < 0)
            continue;
        QVariantList &row = rows[c->row];
        // Cells not recorded stay invalid variants, which sortedRowTexts() treats as NULL.
        row.resize(columns.size());
        row[at] = role == JournalCell::Role::Was ? c->before : c->after;
    }
    std::vector<QVariantList> out;
    for (auto &[r, values] : rows)
        out.push_back(std::move(values));
    return out;
}

// Makes two sets of rows comparable without regard to their order; duplicates stay, so the number
// of rows counts too. NULL becomes \x01 to differ from empty text, and \x02 between cells keeps
// ("a", "bc") apart from ("ab", "c").
QStringList sortedRowTexts(const std::vector<QVariantList> &rows)
{
    QStringList out;
    for (const QVariantList &row : rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << (v.isNull() || !v.isValid() ? QStringLiteral("\x01") : v.toString());
        out << cells.join(QChar(u'\x02'));
    }
    out.sort();
    return out;
}

UndoOutcome undoList(Journal &journal, Connection &conn, const JournalEntry &e, const ListWriter &writer)
{
    UndoOutcome out{e.id, Result::NotUndoable, e.table, {}};
    if (!writer) {
        out.message = QStringLiteral("这类修改不能在这里撤销。");
        return out;
    }
    QStringList columns;
    for (const JournalCell *c : e.cellsOf(JournalCell::Role::Is))
        if (!columns.contains(c->column))
            columns << c->column;
    // The table must hold exactly what the save left there.
    std::unique_ptr<ResultSet> rs = openTable(conn, e, true);
    std::vector<QVariantList> current;
    for (qint64 r = 0; r < rs->recordCount(); ++r) {
        QVariantList row;
        for (const QString &column : columns) {
            const int i = columnIndex(*rs, column);
            // Read as text, the form the journal keeps; a column the table no longer has reads as
            // NULL.
            row << (i < 0 || rs->isNullAt(r, i) ? QVariant() : QVariant(rs->textAt(r, i)));
        }
        current.push_back(row);
    }
    // Frees the result set before the writer uses the same connection.
    rs.reset();
    if (sortedRowTexts(current) != sortedRowTexts(listImage(e, JournalCell::Role::Is, columns))) {
        out.result = Result::ChangedSince;
        out.message = QStringLiteral("“%1”在记录之后又被修改过，没有撤销。").arg(e.table);
        return out;
    }
    Journal::UndoScope scope(journal, e.id);
    // The writer reports failure by throwing: a DbError is caught in undoOne(), and a plain return
    // counts as undone.
    writer(conn, e.table, columns, listImage(e, JournalCell::Role::Was, columns));
    out.result = Result::Undone;
    return out;
}

UndoOutcome undoOne(Journal &journal, const std::vector<Connection *> &connections, const JournalEntry &e,
                    const ListWriter &writer)
{
    UndoOutcome out{e.id, Result::NotUndoable, e.table, {}};
    if (e.kind == JournalKind::Script) {
        out.message = QStringLiteral("脚本所做的修改没有记下原来的值，不能撤销。");
        return out;
    }
    // Pending and Unknown entries go on: whether their change arrived is settled by comparing the
    // table with the values recorded as after.
    if (e.status == JournalStatus::Failed) {
        out.message = QStringLiteral("这次修改没有写入，不需要撤销。");
        return out;
    }
    if (e.undoneBy) {
        out.message = QStringLiteral("已经撤销过（记录 #%1）。").arg(e.undoneBy);
        return out;
    }
    const JournalLabel wanted{e.server, e.database};
    // Null connections are skipped, and the first one with both the same server and the same
    // database is taken.
    const auto conn = std::find_if(connections.begin(), connections.end(),
                                   [&wanted](Connection *c) { return c && journalLabel(*c) == wanted; });
    if (conn == connections.end()) {
        out.message = QStringLiteral("这条修改记录属于 %1 上的数据库 %2，不是现在登录的数据库；请登录到那里再撤销。")
                          .arg(e.server, e.database);
        return out;
    }
    try {
        return e.kind == JournalKind::List ? undoList(journal, **conn, e, writer) : undoRow(journal, **conn, e);
    } catch (const DbError &error) {
        out.result = Result::Failed;
        out.message = error.description();
        return out;
    }
}

} // namespace

// Outcomes come newest entry first, not in the order of `entries`. If #3 set a cell from 10 to 12
// and #7 from 12 to 15, undoing {3, 7, 3} takes #7 back to 12, then #3 back to 10; the other way
// round, #3 would look for 12 and meet 15.
std::vector<UndoOutcome> undoEntries(Journal &journal, const std::vector<Connection *> &connections,
                                     std::vector<qint64> entries, const ListWriter &listWriter)
{
    // Newest first: a cell changed twice goes back step by step.
    std::sort(entries.begin(), entries.end(), std::greater<>());
    // unique() drops only equal neighbours, so it relies on the sort before it.
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    std::vector<UndoOutcome> out;
    for (qint64 id : entries) {
        // Read at its turn rather than up front, so it reflects what the undos before it recorded.
        const std::optional<JournalEntry> e = journal.entry(id);
        if (!e) {
            out.push_back({id, Result::NotUndoable, {}, QStringLiteral("修改记录中没有这一条（可能已过期删除）。")});
            continue;
        }
        out.push_back(undoOne(journal, connections, *e, listWriter));
    }
    return out;
}

} // namespace nv
