/*
 * Builds and runs the SQL for the dictionary's category, table and field lists. Lists are read
 * through openResult into a ResultSet, single values through lookupFieldValue. The two saves check
 * that the connection is writable, start a journal entry, run prepared statements inside conn.call
 * and then close the entry with a row count. Failures travel as DbError, except in
 * lookupFieldValue, which turns them into a null value. FieldIndex loads the fields once and
 * afterwards searches them in memory.
 */
#include "dictionary/DictStatements.h"

#include "db/Connection.h"
#include "db/ResultSet.h"
#include "db/Transaction.h"
#include "db/WriteJournal.h"
#include "journal/Journal.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace nv::dict {

namespace {

/// The dictionary's database, on the connection's thread; outside it only
/// checks that the connection is open.
QSqlDatabase databaseOf(Connection &conn)
{
    if (conn.state() == 0)
        throw DbError(QStringLiteral("词典数据库没有打开。"));
    // Qt ties a QSqlDatabase to one thread, hence the empty handle for callers elsewhere.
    return conn.onConnectionThread() ? conn.database() : QSqlDatabase();
}

/// Prepares and runs a statement with bound values.
/// \throws DbError
QSqlQuery run(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    Connection::requireOneStatement(sql);
    QSqlQuery q(db);
    // The rows are read once from front to back, so the driver need not keep them for going back.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw dbErrorFrom(q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw dbErrorFrom(q.lastError());
    return q;
}

/// A table or column name in square brackets; a name that would end the
/// brackets early is refused.
QString bracket(const QString &name)
{
    if (name.contains(QLatin1Char(']')) || name.isEmpty())
        throw DbError(QStringLiteral("无效的名称：%1").arg(name));
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// An index outside 0 to 2 falls back to the first name, so the result is one of these three fixed
// texts and can go into the SQL between brackets as it is.
const QString &filterColumnName(int index)
{
    static const QString names[] = {QStringLiteral("表名"), QStringLiteral("表中文名"), QStringLiteral("数据库")};
    return names[(index >= 0 && index < 3) ? index : 0];
}

/// The error of a category row the table refuses: which row, and why in words.
DbError refusedRow(const CategoryRow &row, const DbError &error)
{
    // Fifteen significant digits show 3 as "3" and 0.1 as "0.1", without the noise of the binary
    // fraction.
    const QString id = QString::number(row.id, 'g', 15);
    QString why = error.description();
    // SQLite's words when an integer key column is given a fraction.
    if (row.id != std::floor(row.id) && why.contains(QLatin1String("datatype mismatch"), Qt::CaseInsensitive))
        why = QStringLiteral("这个词典的 ID 列只能存整数，%1 不是整数（%2）").arg(id, why);
    const QString where = row.gridRow > 0 ? QStringLiteral("第 %1 行").arg(row.gridRow) : QStringLiteral("一行");
    return DbError(QStringLiteral("%1（ID %2，名称“%3”）无法保存：%4").arg(where, id, row.type, why), error.sqlState());
}

std::shared_ptr<ResultSet> openResult(Connection &conn, const QString &sql, ResultMode mode)
{
    // Called for its check alone: a closed connection throws here, before a result set is created.
    databaseOf(conn);
    auto rs = std::make_shared<ResultSet>();
    rs->open(sql, &conn, mode);
    return rs;
}

} // namespace

Connection &openDictionary(Connection *conn)
{
    if (!conn || conn->state() == 0)
        throw DbError(QStringLiteral("词典数据库没有打开。"));
    return *conn;
}

void requireWritable(const Connection &conn)
{
    if (conn.isReadOnly())
        throw DbError(conn.readOnlyReason().isEmpty() ? QStringLiteral("词典数据库只能读取，修改无法保存。")
                                                      : conn.readOnlyReason());
}

QString QuoteLiteral(const QString &text)
{
    // Only the inside of the literal is made here: "it's" becomes "it''s", and the caller's SQL
    // supplies the enclosing quotes.
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return s;
}

QStringList categoryNames(Connection &conn)
{
    auto rs = openResult(conn, QStringLiteral("select Type from [数据表分类] order by ID"), ResultMode::Editable);
    QStringList names;
    for (qint64 r = 0; r < rs->recordCount(); ++r)
        names << rs->textAt(r, 0);
    rs->close();
    return names;
}

TableListQuery tableListFor(const QString &categoryItem, int filterColumn, const QString &filterText)
{
    // AllCategories and OtherCategory stand for kinds of list; any other text is taken as a
    // category name without checking that it exists.
    TableListQuery q;
    if (categoryItem == AllCategories)
        q.kind = TableListKind::All;
    else if (categoryItem == OtherCategory)
        q.kind = TableListKind::Uncategorised;
    else {
        q.kind = TableListKind::Category;
        q.category = categoryItem;
    }
    q.filterColumn = filterColumn;
    q.filterText = filterText;
    return q;
}

QString tableListSql(const TableListQuery &q)
{
    const QString doc = QStringLiteral("[数据库表文档]");
    // In '%%3%' the outer percent signs remain as LIKE wildcards around the replaced %3: the text
    // "Item" on column 0 gives [数据库表文档].[表名] like '%Item%'. An empty text becomes 1=1, so the
    // where clause keeps its shape.
    const QString filter = q.filterText.isEmpty()
                               ? QStringLiteral("1=1")
                               : QStringLiteral("%1.[%2] like '%%3%'")
                                     .arg(doc, filterColumnName(q.filterColumn), QuoteLiteral(q.filterText));
    const QString columns = QStringLiteral("%1.[表名], %1.[表中文名], %1.[数据库]").arg(doc);
    QString from;
    QString category;
    switch (q.kind) {
    case TableListKind::All:
        from = doc;
        category = QStringLiteral("1=1");
        break;
    case TableListKind::Category:
        // The right join keeps a category that has no tables: without a filter text, choosing it
        // gives one row whose table columns are Null.
        from = QStringLiteral("%1 right join [数据表分类] on %1.[类型] = [数据表分类].[ID]").arg(doc);
        category = QStringLiteral("[数据表分类].[Type] = '%1'").arg(QuoteLiteral(q.category));
        break;
    case TableListKind::Uncategorised:
        // A category row without an ID must not hide every table: Nulls are
        // kept out of the sub-query.
        from = doc;
        // Null needs its own test, because Null compared with a filled list does not come out
        // true. With categories 1 and 2 stored, tables of type Null and 7 are listed and a table
        // of type 2 is not.
        category = QStringLiteral("(%1.[类型] is null or %1.[类型] not in "
                                  "(select [ID] from [数据表分类] where [ID] is not null))")
                       .arg(doc);
        break;
    }
    // One arg() call fills in all the parts, so a "%1" typed into the filter is not taken for a
    // place marker, as it would be in a chain of arg() calls.
    return QStringLiteral("select %1 from %2 where (%3) and (%4) order by %5.[表名]")
        .arg(columns, from, category, filter, doc);
}

std::shared_ptr<ResultSet> openTableList(Connection &conn, const TableListQuery &q)
{
    return openResult(conn, tableListSql(q), ResultMode::Editable);
}

std::shared_ptr<ResultSet> openCategoryGrid(Connection &conn)
{
    return openResult(conn, QStringLiteral("select * from [数据表分类] order by ID"), ResultMode::Editable);
}

void saveCategories(Connection &conn, const std::vector<CategoryRow> &rows)
{
    requireWritable(conn);
    databaseOf(conn);
    // The journal records the categories as they are and as they will be, or refuses the save.
    std::vector<QVariantList> after;
    for (const CategoryRow &row : rows)
        after.push_back({row.id, row.type});
    JournaledWrite journaled =
        journalListWrite(*openCategoryGrid(conn), {QStringLiteral("ID"), QStringLiteral("Type")}, after);
    conn.call(
        [&] {
            QSqlDatabase db = databaseOf(conn);
            // The delete and the inserts share one transaction. A refused row, or a commit() that
            // finds the job cancelled, throws, and t rolls back to the old categories.
            Transaction t(db);
            run(db, QStringLiteral("delete from [数据表分类]"), {});
            // Prepared once and run again for each row; binding by position overwrites the values
            // of the row before.
            QSqlQuery insert(db);
            if (!insert.prepare(QStringLiteral("insert into [数据表分类] ([ID], [Type]) values (?, ?)")))
                throw dbErrorFrom(insert.lastError());
            for (const CategoryRow &row : rows) {
                insert.bindValue(0, row.id);
                insert.bindValue(1, row.type);
                if (!insert.exec())
                    throw refusedRow(row, dbErrorFrom(insert.lastError()));
            }
            // Ends the insert first, so that it is no longer active when the transaction commits.
            insert.finish();
            t.commit();
        },
        JobKind::Write, QStringLiteral("正在保存数据表分类……"));
    // Reached only after the commit; an exception above leaves the entry to the destructor of
    // journaled, which marks it failed.
    journaled.done(qint64(rows.size()));
}

bool saveTableProperties(Connection &conn, const QString &engName, const QString &chiName, const QVariant &typeId)
{
    requireWritable(conn);
    databaseOf(conn);
    // Any null typeId is bound as a Null of type double, which clears the table's category.
    const QVariant type = typeId.isNull() ? QVariant(QMetaType::fromType<double>()) : typeId;
    // The journal records the row as it is and its new values, or refuses the save.
    const auto row = openResult(conn,
                                QStringLiteral("select * from [数据库表文档] where rowid = (select rowid from "
                                               "[数据库表文档] where [表名] = '%1' collate nocase limit 1)")
                                    .arg(QuoteLiteral(engName)),
                                ResultMode::Editable);
    // A table the dictionary does not know gives false before a journal entry is started.
    if (row->recordCount() == 0)
        return false;
    JournaledWrite journaled(
        *row, 0,
        {{row->fieldIndex(QStringLiteral("表中文名")), chiName}, {row->fieldIndex(QStringLiteral("类型")), type}});
    // Set by the job on the connection's thread and read only after call() has returned.
    int changed = 0;
    conn.call(
        [&] {
            // The row is chosen by the same sub-query as in the read above, so the journal entry
            // describes the row that is changed. "limit 1" keeps the update to one row even when
            // names differ only in case.
            QSqlQuery q =
                run(databaseOf(conn),
                    QStringLiteral("update [数据库表文档] set [表中文名] = ?, [类型] = ? where rowid = "
                                   "(select rowid from [数据库表文档] where [表名] = ? collate nocase limit 1)"),
                    {chiName, type, engName});
            changed = q.numRowsAffected();
        },
        JobKind::Write, QStringLiteral("正在保存数据表属性……"));
    journaled.done(changed);
    // Zero rows, as when the row was removed after it was read above, counts as not saved.
    return changed > 0;
}

// Gives the first row's value. A null result can mean no row, a stored Null or a failed statement,
// and the caller cannot tell which. The condition goes into the SQL as written, so it must be the
// program's own text, with one "?" for each of the values.
QVariant lookupFieldValue(Connection &conn, const QString &column, const QString &table, const QString &condition,
                          const QVariantList &values)
{
    try {
        QVariant out;
        conn.call([&] {
            QSqlQuery q = run(
                databaseOf(conn),
                QStringLiteral("select %1 from %2 where %3").arg(bracket(column), bracket(table), condition), values);
            if (q.next())
                out = q.value(0);
        });
        return out;
    } catch (const DbError &) {
        return {};
    }
}

QVariant categoryIdByName(Connection &conn, const QString &type)
{
    return lookupFieldValue(conn, QStringLiteral("ID"), CategoryTable, QStringLiteral("[Type] = ?"), {type});
}

QString tableFieldsSql(const QString &fieldTable, const QString &tableName)
{
    // nocase lets "item" find the fields of "Item"; SQLite folds only the letters A to Z this way.
    return QStringLiteral("select * from %1 where [表名] = '%2' collate nocase order by [序号]")
        .arg(bracket(fieldTable), QuoteLiteral(tableName));
}

QString columnCaptionsSql(const QString &fieldTable, const QString &columnName)
{
    // The table is not part of the condition, so one column name can bring back rows from several
    // tables.
    return QStringLiteral("select * from %1 where [字段名] = '%2' collate nocase order by [序号]")
        .arg(bracket(fieldTable), QuoteLiteral(columnName));
}

std::shared_ptr<ResultSet> openTableFields(Connection &conn, const QString &fieldTable, const QString &tableName)
{
    return openResult(conn, tableFieldsSql(fieldTable, tableName), ResultMode::Editable);
}

std::shared_ptr<ResultSet> openColumnCaptions(Connection &conn, const QString &fieldTable, const QString &columnName)
{
    return openResult(conn, columnCaptionsSql(fieldTable, columnName), ResultMode::Editable);
}

QString allFieldsSql(const QString &fieldTable)
{
    // The left join keeps fields whose table has no row in [数据库表文档]; their second and third
    // columns are Null then. FieldIndex::load reads these columns by position, so their order must
    // change in both places together.
    return QStringLiteral("select f.[表名], t.[表中文名], t.[数据库], f.[字段名], f.[字段中文名] from %1 f left join "
                          "[数据库表文档] t on t.[表名] = f.[表名] collate nocase order by f.[表名], f.[序号]")
        .arg(bracket(fieldTable));
}

FieldIndex::FieldIndex(std::vector<FieldEntry> entries) : m_entries(std::move(entries))
{
    // Each entry gets one folded text at its own index, field and caption joined by a newline. The
    // newline stops matches across the two: field "ab" with caption "cd" is not found by "bc".
    m_folded.reserve(m_entries.size());
    for (const FieldEntry &e : m_entries)
        m_folded.push_back((e.field + QLatin1Char('\n') + e.caption).toCaseFolded());
}

FieldIndex FieldIndex::load(Connection &conn, const QString &fieldTable)
{
    auto rs = openResult(conn, allFieldsSql(fieldTable), ResultMode::ReadOnly);
    std::vector<FieldEntry> entries;
    entries.reserve(size_t(rs->recordCount()));
    for (qint64 r = 0; r < rs->recordCount(); ++r)
        entries.push_back({rs->textAt(r, 0), rs->textAt(r, 1), rs->textAt(r, 2), rs->textAt(r, 3), rs->textAt(r, 4)});
    rs->close();
    return FieldIndex(std::move(entries));
}

// Returns indexes into m_entries in ascending order. Case is ignored by folding both sides, and an
// empty text matches every entry.
std::vector<int> FieldIndex::search(const QString &text) const
{
    const QString folded = text.toCaseFolded();
    std::vector<int> hits;
    // A newline would match the separator inside the folded texts, so such a text finds nothing
    // and leaves the remembered search as it was.
    if (folded.contains(QLatin1Char('\n')))
        return hits;
    // An entry that contains the longer text also contains its beginning, so a text that extends
    // the last one needs testing only against the last hits: if "na" found entries 2, 5 and 9,
    // "name" looks at those three alone.
    const bool narrows = m_haveLast && folded.startsWith(m_lastText);
    const auto test = [&](int i) {
        if (m_folded[size_t(i)].contains(folded))
            hits.push_back(i);
    };
    if (narrows) {
        for (int i : m_lastHits)
            test(i);
    } else {
        hits.reserve(m_entries.size() / 8);
        for (int i = 0; i < int(m_entries.size()); ++i)
            test(i);
    }
    // The remembered search changes although the method is const, so two threads must not search
    // one index at the same time.
    m_lastText = folded;
    m_lastHits = hits;
    m_haveLast = true;
    return hits;
}

} // namespace nv::dict
