#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DbLoad.h"
#include "db/DbTypes.h"
#include "db/OdbcFetch.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <dlfcn.h>

// The rows are read through ODBC itself on the connection's handle
// (OdbcFetch.cpp): a million rows through QSqlQuery::value() take many times
// as long. Qt is used here only for the table's column and key information.

namespace nv {

namespace {

// SQLGetDiagRec of the driver manager that the QODBC plug-in has loaded; the
// library is not linked here, so it is found at run time.
using GetDiagRec = short (*)(short, void *, short, unsigned char *, int *, unsigned char *, short, short *);

GetDiagRec getDiagRec()
{
    static const GetDiagRec f = [] {
        for (const char *lib : {"libodbc.so.2", "libodbc.so", "libodbc.so.1"}) {
            if (void *h = dlopen(lib, RTLD_NOW | RTLD_NOLOAD))
                if (void *sym = dlsym(h, "SQLGetDiagRec"))
                    return reinterpret_cast<GetDiagRec>(sym);
        }
        return GetDiagRec(nullptr);
    }();
    return f;
}

} // namespace

DbError odbcStatementError(const QSqlQuery &q)
{
    const DbError e = dbErrorFrom(q.lastError());
    const QSqlResult *r = q.result();
    const QVariant h = r ? r->handle() : QVariant();
    const GetDiagRec diag = getDiagRec();
    if (!diag || !h.isValid() || (qstrcmp(h.typeName(), "void*") != 0 && qstrcmp(h.typeName(), "SQLHANDLE") != 0))
        return e;
    void *stmt = *static_cast<void *const *>(h.constData());
    unsigned char state[6] = {0};
    int native = 0;
    unsigned char text[2];
    short len = 0;
    const short rc = diag(3 /* SQL_HANDLE_STMT */, stmt, 1, state, &native, text, short(sizeof text), &len);
    if ((rc == 0 || rc == 1) && state[0])
        return DbError(e.description(), QString::fromLatin1(reinterpret_cast<const char *>(state), 5));
    return e;
}

namespace {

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
    for (int k = 0; k < s.tableParts.size(); ++k)
        parts << (s.tablePartQuoted[k] ? drv->escapeIdentifier(s.tableParts[k], QSqlDriver::TableName)
                                       : s.tableParts[k]);
    const QString tableSql = parts.join(u'.');
    const QSqlRecord columns = db.record(tableSql);
    if (columns.isEmpty()) {
        r.notUpdatableWhy = QStringLiteral("找不到数据表“%1”的列信息").arg(s.table);
        return;
    }
    auto actualName = [&columns](const QString &name) {
        for (int k = 0; k < columns.count(); ++k)
            if (columns.fieldName(k).compare(name, Qt::CaseInsensitive) == 0)
                return columns.fieldName(k);
        return QString();
    };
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
    if (f != r.fields.size()) {
        r.notUpdatableWhy = QStringLiteral("查询结果的列与数据表“%1”的列对不上").arg(s.table);
        return;
    }
    const QSqlIndex pk = db.primaryIndex(tableSql);
    for (auto &fi : r.fields) {
        fi.baseTable = s.tableParts.back();
        fi.primaryKey = pk.contains(fi.baseColumn);
    }
    r.table = s.tableParts.back();
    r.tableSql = tableSql;
}

} // namespace

LoadedResult loadOdbc(Connection &conn, const QString &sql, LoadProgress *progress)
{
    QSqlDatabase db = conn.database();
    if (!db.isOpen() || !db.driver())
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "SQLHANDLE") != 0 && qstrcmp(h.typeName(), "void*") != 0))
        throw DbError(QStringLiteral("The database handle is not available."));
    LoadedResult r = runOdbc(*static_cast<void *const *>(h.constData()), sql, progress);
    if (r.hasRows)
        findBaseTable(db, sql, r);
    return r;
}

} // namespace nv
