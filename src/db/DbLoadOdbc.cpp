#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/DbError.h"
#include "db/DbLoad.h"
#include "db/DbTypes.h"
#include "db/OdbcApi.h"
#include "db/OdbcCatalog.h"
#include "db/OdbcFetch.h"

#include <utility>

// The rows are read through ODBC itself on the connection's handle
// (OdbcFetch.cpp): a million rows through QSqlQuery::value() take many times
// as long. The table's column and key information comes from the catalog
// (OdbcCatalog.cpp).

namespace nv {

namespace {

// Finds the one base table of a simple selection and checks every column
// against it; marks the primary key and the columns the server fills.
void findBaseTable(Connection &conn, void *dbc, const QString &sql, LoadedResult &r)
{
    const SimpleSelect s = parseSimpleSelect(sql);
    if (!s.simple) {
        r.notUpdatableWhy = s.why;
        return;
    }
    const SqlDialect dialect = conn.dialect();
    QStringList parts;
    for (int k = 0; k < s.tableParts.size(); ++k)
        parts << (s.tablePartQuoted[k] ? quoteIdentifier(dialect, s.tableParts[k]) : s.tableParts[k]);
    const QString tableSql = parts.join(u'.');
    odbc::TableName name;
    std::vector<odbc::CatalogColumn> columns;
    try {
        if (odbc::tableNameFromParts(dbc, s.tableParts, s.tablePartQuoted, name))
            columns = odbc::tableColumns(dbc, name, dialect);
    } catch (const DbError &e) {
        // The rows stand; only writing them back is not possible.
        conn.noteFailure(e);
        r.notUpdatableWhy = QStringLiteral("读不到数据表“%1”的列信息（%2）").arg(s.table, e.description());
        return;
    }
    if (columns.empty()) {
        r.notUpdatableWhy = QStringLiteral("找不到数据表“%1”的列信息").arg(s.table);
        return;
    }
    auto actual = [&columns](const QString &column) -> const odbc::CatalogColumn * {
        for (const odbc::CatalogColumn &c : columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    };
    auto take = [&r](FieldInfo &f, const odbc::CatalogColumn &c) {
        f.baseColumn = c.name;
        f.primaryKey = c.key;
        f.rowVersion = c.rowVersion;
        f.serverType = (c.systemType.isEmpty() ? c.typeName : c.systemType).toLower();
        f.readOnly = c.identity || c.computed || c.rowVersion;
    };
    size_t f = 0;
    for (int k = 0; k < s.columns.size(); ++k) {
        if (s.columns[k] == u"*") {
            for (size_t c = 0; c < columns.size() && f < r.fields.size(); ++c, ++f)
                take(r.fields[f], columns[c]);
            continue;
        }
        const odbc::CatalogColumn *c = actual(s.columns[k]);
        if (!c || f >= r.fields.size()) {
            r.notUpdatableWhy = QStringLiteral("查询结果中的列“%1”不是数据表“%2”的原始列").arg(s.columns[k], s.table);
            return;
        }
        take(r.fields[f++], *c);
    }
    if (f != r.fields.size()) {
        r.notUpdatableWhy = QStringLiteral("查询结果的列与数据表“%1”的列对不上").arg(s.table);
        return;
    }
    for (auto &fi : r.fields)
        fi.baseTable = s.tableParts.back();
    r.table = s.tableParts.back();
    r.tableSql = tableSql;
}

// FreeTDS converts character data to the client character set the
// connection string names; when that is UTF-8, text asked for as SQL_C_CHAR
// comes as UTF-8 (characters beyond the BMP too), without a round through
// UTF-16. Not under Wine: its odbc32 may convert narrow data on the way.
bool utf8ClientCharset(const QString &odbcString)
{
#ifdef _WIN32
    Q_UNUSED(odbcString);
    return false;
#else
    const QString charset = attribute(parseConnectionString(odbcString), QStringLiteral("ClientCharset"));
    return charset.compare(u"UTF-8", Qt::CaseInsensitive) == 0 || charset.compare(u"UTF8", Qt::CaseInsensitive) == 0;
#endif
}

} // namespace

LoadedResult loadOdbc(Connection &conn, const QString &sql, LoadProgress *progress, bool keepAll)
{
    QSqlDatabase db = conn.database();
    if (!db.isOpen() || !db.driver())
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    void *dbc = odbc::connectionHandle(db);
    if (!dbc)
        throw DbError(QStringLiteral("The database handle is not available."));
    // FreeTDS reads ahead when it fetches rows in blocks and loses a PRINT
    // after them: only a single plain selection (a table load) is read so.
    const bool freeTds = odbc::infoText(dbc, SQL_DRIVER_NAME).contains(QLatin1String("tdsodbc"));
    const bool blocks = !freeTds || parseSimpleSelect(sql).simple;
    LoadedResult r = runOdbc(dbc, sql, progress, blocks, freeTds && utf8ClientCharset(db.databaseName()), keepAll);
    if (r.hasRows && r.lostConnection)
        r.notUpdatableWhy = QStringLiteral("读取时与服务器的连接断开了，请在服务器恢复后刷新再修改");
    else if (r.hasRows)
        r.baseTableSql = sql; // looked up when first needed (findOdbcBaseTable)
    return r;
}

void findOdbcBaseTable(Connection &conn, LoadedResult &r)
{
    const QString sql = std::exchange(r.baseTableSql, QString());
    try {
        conn.reopenIfDropped();
    } catch (const DbError &e) {
        r.notUpdatableWhy = QStringLiteral("读不到数据表的列信息（%1）").arg(e.description());
        return;
    }
    void *dbc = odbc::connectionHandle(conn.database());
    if (!dbc) {
        r.notUpdatableWhy = QStringLiteral("没有打开的数据库连接");
        return;
    }
    findBaseTable(conn, dbc, sql, r);
}

} // namespace nv
