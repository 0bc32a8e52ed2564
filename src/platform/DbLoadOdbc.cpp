/*
 * Runs one SQL text through Qt's ODBC driver and collects the first row-returning result, or the
 * total of rows changed when no statement returned rows. Only after the query has been finished
 * does findBaseTable ask the driver about columns and keys, to tie each result field to one table.
 * Failing that, the rows are still returned, with the reason in notUpdatableWhy.
 */
#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/DbLoad.h"
#include "platform/DbTypes.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

// Read forward-only: a scrollable QSqlQuery makes FreeTDS use slow server
// cursors, and FreeTDS allows one active result per connection, so every
// result of the text is finished before the next statement runs.

namespace nv {

namespace {

void readRows(QSqlQuery &q, LoadedResult &r)
{
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    for (int c = 0; c < n; ++c) {
        FieldInfo f;
        f.name = rec.fieldName(c);
        f.type = typeCodeFromOdbc(rec.field(c).typeID());
        r.fields.push_back(f);
    }
    r.cells = std::make_shared<CellStore>(n);
    CellStore &cells = *r.cells;
    while (q.next()) {
        for (int c = 0; c < n; ++c) {
            const QVariant v = q.value(c);
            if (v.isNull())
                cells.appendNull();
            else
                cells.appendCell(cellText(v));
        }
    }
    // next() returns false at the end and on an error alike; only lastError tells a complete read
    // from a broken one.
    if (q.lastError().isValid())
        throw dbErrorFrom(q.lastError());
}

// Finds the one base table of a simple selection and checks every column
// against it; marks the primary key.
void findBaseTable(const QSqlDatabase &db, const QString &sql, LoadedResult &r)
{
    const SimpleSelect s = parseSimpleSelect(sql);
    if (!s.simple) {
        r.notUpdatableWhy = s.why;
        return;
    }
    QSqlDriver *drv = db.driver();
    QStringList parts;
    // Parts that were quoted in the SQL are quoted again the driver's way; the others stay as
    // written.
    for (int k = 0; k < s.tableParts.size(); ++k)
        parts << (s.tablePartQuoted[k] ? drv->escapeIdentifier(s.tableParts[k], QSqlDriver::TableName) : s.tableParts[k]);
    const QString tableSql = parts.join(u'.');
    const QSqlRecord columns = db.record(tableSql);
    if (columns.isEmpty()) {
        r.notUpdatableWhy = QStringLiteral("找不到数据表“%1”的列信息").arg(s.table);
        return;
    }
    // Returns the table's own spelling of the name, or an empty string when it has no such column.
    auto actualName = [&columns](const QString &name) {
        for (int k = 0; k < columns.count(); ++k)
            if (columns.fieldName(k).compare(name, Qt::CaseInsensitive) == 0)
                return columns.fieldName(k);
        return QString();
    };
    // f walks the result's fields while k walks the select list. For "*, id" on a three-column
    // table, the star takes fields 0 to 2 and id takes field 3, leaving f at 4.
    size_t f = 0;
    for (int k = 0; k < s.columns.size(); ++k) {
        if (s.columns[k] == u"*") {
            for (int c = 0; c < columns.count() && f < r.fields.size(); ++c, ++f)
                r.fields[f].baseColumn = columns.fieldName(c);
            continue;
        }
        const QString actual = actualName(s.columns[k]);
        if (actual.isEmpty() || f >= r.fields.size()) {
            r.notUpdatableWhy = QStringLiteral("查询结果中的列“%1”不是数据表“%2”的原始列").arg(s.columns[k], s.table);
            return;
        }
        r.fields[f++].baseColumn = actual;
    }
    // Fields left over mean the pairing cannot be relied on, so no table is named.
    if (f != r.fields.size()) {
        r.notUpdatableWhy = QStringLiteral("查询结果的列与数据表“%1”的列对不上").arg(s.table);
        return;
    }
    // Reached only when every field has its column, so r.table and r.tableSql are set for complete
    // matches alone.
    const QSqlIndex pk = db.primaryIndex(tableSql);
    for (auto &fi : r.fields) {
        fi.baseTable = s.tableParts.back();
        fi.primaryKey = pk.contains(fi.baseColumn);
    }
    r.table = s.tableParts.back();
    r.tableSql = tableSql;
}

} // namespace

LoadedResult loadOdbc(Connection &conn, const QString &sql)
{
    QSqlDatabase db = conn.database();
    if (!db.isOpen())
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    LoadedResult r;
    {
        // The inner scope ends the query before findBaseTable uses the same connection for its own
        // lookups.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!q.exec(sql))
            throw dbErrorFrom(q.lastError());
        const bool more = db.driver()->hasFeature(QSqlDriver::MultipleResultSets);
        qint64 changed = 0;
        bool anyChange = false;
        for (;;) {
            // A second row-returning result matches neither branch and is passed over.
            if (q.isSelect() && !r.hasRows) {
                r.hasRows = true;
                readRows(q, r);
            } else if (!q.isSelect()) {
                const int n = q.numRowsAffected();
                if (n >= 0) {
                    changed += n;
                    anyChange = true;
                }
            }
            if (!more)
                break;
            if (!q.nextResult()) {
                // A false nextResult may mean the end or a failed later statement, so the error
                // type is checked.
                if (q.lastError().type() != QSqlError::NoError)
                    throw dbErrorFrom(q.lastError());
                break;
            }
        }
        if (!r.hasRows)
            r.rowsAffected = anyChange ? int(changed) : -1;
        q.finish();
    }
    if (r.hasRows)
        findBaseTable(db, sql, r);
    return r;
}

} // namespace nv
