#include "db/OdbcCatalog.h"

#include "db/DbError.h"
#include "db/OdbcApi.h"

#include <QStringList>

// Qt's own column lookup (QSqlDatabase::record) passes the table name to
// SQLColumns with its terminating zero counted in the length, which SQL
// Server answers with an error; here every name goes out with its exact
// length.

namespace nv::odbc {

namespace {

struct wide {
    std::u16string text;
    bool null = true;
    explicit wide(const QString &s) : text(s.toStdU16String()), null(s.isEmpty()) {}
    SQLWCHAR *data() { return null ? nullptr : reinterpret_cast<SQLWCHAR *>(text.data()); }
    SQLSMALLINT size() const { return null ? 0 : SQLSMALLINT(text.size()); }
};

QString textColumn(SQLHSTMT st, SQLUSMALLINT col)
{
    SQLWCHAR buf[512];
    SQLLEN ind = 0;
    if (!SQL_SUCCEEDED(api().SQLGetData(st, col, SQL_C_WCHAR, buf, SQLLEN(sizeof buf), &ind)) || ind == SQL_NULL_DATA)
        return {};
    const qsizetype units = ind == SQL_NO_TOTAL
                                ? qsizetype(std::size(buf)) - 1
                                : std::min<qsizetype>(ind / SQLLEN(sizeof(SQLWCHAR)), qsizetype(std::size(buf)) - 1);
    return fromWide(buf, units);
}

qlonglong intColumn(SQLHSTMT st, SQLUSMALLINT col)
{
    SQLBIGINT v = 0;
    SQLLEN ind = 0;
    if (!SQL_SUCCEEDED(api().SQLGetData(st, col, SQL_C_SBIGINT, &v, sizeof v, &ind)) || ind == SQL_NULL_DATA)
        return 0;
    return qlonglong(v);
}

void allocate(SQLHDBC dbc, Statement &st)
{
    if (!st.allocate(dbc))
        throw DbError(QStringLiteral("Unable to allocate statement."));
    api().SQLSetStmtAttr(st.h, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_CURSOR_FORWARD_ONLY)), 0);
    api().SQLSetStmtAttr(st.h, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_CONCUR_READ_ONLY)), 0);
}

// Runs an ODBC catalog function or a statement; reads its rows with `row`.
template <typename Run, typename Row> void readRows(SQLHDBC dbc, Run run, Row row)
{
    Statement st;
    allocate(dbc, st);
    SQLRETURN rc;
    {
        Executing executing(st);
        rc = run(st.h);
    }
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw diagError(st.h);
    fetchEach(st.h, row);
}

QString delimited(const QString &name)
{
    return quoteIdentifier(SqlDialect::TSql, name);
}

// The T-SQL literal N'...'.
QString unicodeLiteral(const QString &s)
{
    QString v = s;
    return QStringLiteral("N'") + v.replace(u'\'', QStringLiteral("''")) + u'\'';
}

} // namespace

bool tableNameFromParts(void *dbc, const QStringList &parts, const QList<bool> &quoted, TableName &out)
{
    if (parts.isEmpty() || parts.size() > 3)
        return false;
    SQLUSMALLINT identifierCase = 0;
    if (!SQL_SUCCEEDED(api().SQLGetInfo(dbc, SQL_IDENTIFIER_CASE, &identifierCase, sizeof identifierCase, nullptr)))
        identifierCase = 0;
    QStringList p;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        QString part = parts[k];
        if (!quoted.value(k)) {
            if (identifierCase == SQL_IC_UPPER)
                part = part.toUpper();
            else if (identifierCase == SQL_IC_LOWER)
                part = part.toLower();
        }
        p << part;
    }
    out = TableName{};
    out.table = p.takeLast();
    if (!p.isEmpty())
        out.schema = p.takeLast();
    if (!p.isEmpty())
        out.catalog = p.takeLast();
    return true;
}

namespace {

// T-SQL: syscolumns (SQL Server 2000 onwards) of the object the server finds
// for the name as the statement wrote it, in column order: status bit 0x80
// marks an identity column, iscomputed a computed one, and type_name of the
// column's type tells a timestamp (rowversion).
std::vector<CatalogColumn> tsqlColumns(SQLHDBC dbc, const TableName &name)
{
    QString object;
    if (!name.catalog.isEmpty())
        object = delimited(name.catalog) + u'.' + (name.schema.isEmpty() ? QString() : delimited(name.schema)) + u'.';
    else if (!name.schema.isEmpty())
        object = delimited(name.schema) + u'.';
    object += delimited(name.table);
    const QString sys = name.catalog.isEmpty() ? QStringLiteral("syscolumns")
                                               : delimited(name.catalog) + QStringLiteral(".dbo.syscolumns");
    const std::u16string sql =
        (QStringLiteral("select name, status, iscomputed, type_name(xusertype), type_name(xtype) from ") + sys +
         QStringLiteral(" where id = object_id(") + unicodeLiteral(object) + QStringLiteral(") order by colid"))
            .toStdU16String();
    std::vector<CatalogColumn> columns;
    readRows(
        dbc,
        [&](SQLHSTMT st) {
            return api().SQLExecDirectW(st, reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(sql.data())),
                                        SQLINTEGER(sql.size()));
        },
        [&](SQLHSTMT st) {
            CatalogColumn c;
            c.name = textColumn(st, 1);
            c.identity = (intColumn(st, 2) & 0x80) != 0;
            c.computed = intColumn(st, 3) != 0;
            c.typeName = textColumn(st, 4);
            c.systemType = textColumn(st, 5);
            c.rowVersion = c.typeName.compare(u"timestamp", Qt::CaseInsensitive) == 0;
            columns.push_back(c);
        });
    return columns;
}

// Any other database: ODBC's SQLColumns. The table name is a search pattern
// there ("_" matches any character): only the rows of the very table are
// kept, of the first schema found (returned in schemaSeen).
std::vector<CatalogColumn> odbcColumns(SQLHDBC dbc, const TableName &name, QString &schemaSeen)
{
    std::vector<CatalogColumn> columns;
    wide catalog(name.catalog), schema(name.schema), table(name.table);
    readRows(
        dbc,
        [&](SQLHSTMT st) {
            return api().SQLColumnsW(st, catalog.data(), catalog.size(), schema.data(), schema.size(), table.data(),
                                     table.size(), nullptr, 0);
        },
        [&](SQLHSTMT st) {
            const QString rowSchema = textColumn(st, 2);
            if (textColumn(st, 3).compare(name.table, Qt::CaseInsensitive) != 0)
                return;
            if (columns.empty())
                schemaSeen = rowSchema;
            else if (rowSchema != schemaSeen)
                return;
            CatalogColumn c;
            c.name = textColumn(st, 4);
            c.typeName = textColumn(st, 6);
            c.systemType = c.typeName;
            columns.push_back(c);
        });
    return columns;
}

} // namespace

std::vector<CatalogColumn> tableColumns(void *dbc, const TableName &name, SqlDialect dialect)
{
    if (!api().ok)
        throw DbError(QStringLiteral("The ODBC driver manager is not available."));
    QString schemaSeen = name.schema;
    std::vector<CatalogColumn> columns =
        dialect == SqlDialect::TSql ? tsqlColumns(dbc, name) : odbcColumns(dbc, name, schemaSeen);
    if (columns.empty())
        return columns;
    // The key through SQLPrimaryKeys (sp_pkeys on SQL Server), with the
    // server's own resolution of a name given without its schema.
    wide catalog(name.catalog), keySchema(schemaSeen), table(name.table);
    readRows(
        dbc,
        [&](SQLHSTMT st) {
            return api().SQLPrimaryKeysW(st, catalog.data(), catalog.size(), keySchema.data(), keySchema.size(),
                                         table.data(), table.size());
        },
        [&](SQLHSTMT st) {
            const QString key = textColumn(st, 4);
            for (CatalogColumn &c : columns)
                if (c.name.compare(key, Qt::CaseInsensitive) == 0)
                    c.key = true;
        });
    return columns;
}

} // namespace nv::odbc
