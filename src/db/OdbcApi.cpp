#include "db/OdbcApi.h"

#include "db/DbJob.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#ifndef _WIN32
#include <dlfcn.h>
#endif
#include <type_traits>

namespace nv::odbc {

namespace {

#ifdef _WIN32
Api loadApi()
{
    // odbc32 is linked: every function is there.
    Api a;
#define NV_LINKED(name) a.name = &::name
    NV_LINKED(SQLAllocHandle);
    NV_LINKED(SQLFreeHandle);
    NV_LINKED(SQLFreeStmt);
    NV_LINKED(SQLCancel);
    NV_LINKED(SQLExecDirectW);
    NV_LINKED(SQLNumResultCols);
    NV_LINKED(SQLDescribeColW);
    NV_LINKED(SQLColAttribute);
    NV_LINKED(SQLRowCount);
    NV_LINKED(SQLMoreResults);
    NV_LINKED(SQLSetStmtAttr);
    NV_LINKED(SQLBindCol);
    NV_LINKED(SQLFetch);
    NV_LINKED(SQLGetData);
    NV_LINKED(SQLSetPos);
    NV_LINKED(SQLGetInfo);
    NV_LINKED(SQLGetDiagRecW);
    NV_LINKED(SQLGetDiagFieldW);
    NV_LINKED(SQLColumnsW);
    NV_LINKED(SQLBindParameter);
    NV_LINKED(SQLPrimaryKeysW);
    NV_LINKED(SQLGetConnectAttr);
#undef NV_LINKED
    a.ok = true;
    return a;
}
#else
Api loadApi()
{
    {
        Api a;
        void *lib = nullptr;
        for (const char *name : {"libodbc.so.2", "libodbc.so", "libodbc.so.1"})
            if ((lib = dlopen(name, RTLD_NOW | RTLD_NOLOAD)))
                break;
        if (!lib)
            return a;
        bool all = true;
        auto load = [&](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            all = all && fn;
        };
        load(a.SQLAllocHandle, "SQLAllocHandle");
        load(a.SQLFreeHandle, "SQLFreeHandle");
        load(a.SQLFreeStmt, "SQLFreeStmt");
        load(a.SQLCancel, "SQLCancel");
        load(a.SQLExecDirectW, "SQLExecDirectW");
        load(a.SQLNumResultCols, "SQLNumResultCols");
        load(a.SQLDescribeColW, "SQLDescribeColW");
        load(a.SQLColAttribute, "SQLColAttribute");
        load(a.SQLRowCount, "SQLRowCount");
        load(a.SQLMoreResults, "SQLMoreResults");
        load(a.SQLSetStmtAttr, "SQLSetStmtAttr");
        load(a.SQLBindCol, "SQLBindCol");
        load(a.SQLFetch, "SQLFetch");
        load(a.SQLGetData, "SQLGetData");
        load(a.SQLSetPos, "SQLSetPos");
        load(a.SQLGetInfo, "SQLGetInfo");
        load(a.SQLGetDiagRecW, "SQLGetDiagRecW");
        load(a.SQLColumnsW, "SQLColumnsW");
        load(a.SQLBindParameter, "SQLBindParameter");
        load(a.SQLPrimaryKeysW, "SQLPrimaryKeysW");
        // Only asked for the line of an error: its absence stops nothing.
        a.SQLGetDiagFieldW = reinterpret_cast<decltype(a.SQLGetDiagFieldW)>(dlsym(lib, "SQLGetDiagFieldW"));
        // Only asked after a failure (linkAware): its absence stops nothing.
        a.SQLGetConnectAttr = reinterpret_cast<decltype(a.SQLGetConnectAttr)>(dlsym(lib, "SQLGetConnectAttr"));
        a.ok = all;
        return a;
    }
}
#endif

} // namespace

const Api &api()
{
    // Loaded once the QODBC plug-in has brought the driver manager in; asked
    // again until then (a SQLite session may come first).
    static std::mutex mutex;
    static Api a;
    static std::atomic<bool> loaded{false};
    // Pairs with the release store below: a thread that reads true here also sees the filled
    // table.
    if (loaded.load(std::memory_order_acquire))
        return a;
    std::lock_guard l(mutex);
    if (!loaded.load(std::memory_order_relaxed)) {
        Api tried = loadApi();
        if (tried.ok) {
            a = tried;
            loaded.store(true, std::memory_order_release);
        }
    }
    // Failure hands out a separate empty table, not a: the caller keeps the reference after the
    // lock is gone, while another thread may be filling a.
    static const Api none;
    return loaded.load(std::memory_order_relaxed) ? a : none;
}

void *connectionHandle(const QSqlDatabase &db)
{
    const QVariant h = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "SQLHANDLE") != 0 && qstrcmp(h.typeName(), "void*") != 0))
        return nullptr;
    // constData points at the variant's stored handle, so one dereference yields the handle
    // itself. The type name check above is what makes this cast valid.
    return *static_cast<void *const *>(h.constData());
}

QString fromWide(const SQLWCHAR *s, qsizetype n)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(s), n);
}

QString infoText(SQLHDBC dbc, SQLUSMALLINT item)
{
#ifdef _WIN32
    // The wide form: the narrow one of Wine's odbc32 gives UTF-16 text.
    SQLWCHAR wide[256] = {0};
    SQLSMALLINT bytes = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, item, wide, SQLSMALLINT(sizeof wide), &bytes)))
        return {};
    return fromWide(wide,
                    std::clamp<qsizetype>(bytes / qsizetype(sizeof(SQLWCHAR)), 0, qsizetype(std::size(wide)) - 1));
#else
    char text[256] = {0};
    SQLSMALLINT len = 0;
    if (!api().ok || !SQL_SUCCEEDED(api().SQLGetInfo(dbc, item, text, SQLSMALLINT(sizeof text), &len)))
        return {};
    return QString::fromLatin1(text, std::clamp<qsizetype>(len, 0, qsizetype(sizeof text) - 1));
#endif
}

DbError linkAware(SQLHDBC dbc, const DbError &error)
{
    if (!dbc || !api().ok || !api().SQLGetConnectAttr || error.sqlState().startsWith(QLatin1String("08")))
        return error;
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (!SQL_SUCCEEDED(api().SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) ||
        dead != SQL_CD_TRUE)
        return error;
    return DbError(error.description(), QStringLiteral("08S01"));
}

namespace {

// SQL Server's drivers (msodbcsql, FreeTDS) tell the line of the batch a
// message is about in a record field of their own (sqlncli.h).
constexpr SQLSMALLINT kDiagSsLine = -1154;

int diagLine(SQLHSTMT st, SQLSMALLINT record)
{
    if (!api().SQLGetDiagFieldW)
        return 0;
    // An unsigned 16-bit number; a driver that writes a wider one still has its low bytes first.
    alignas(8) unsigned char buf[8] = {0};
    if (!SQL_SUCCEEDED(api().SQLGetDiagFieldW(SQL_HANDLE_STMT, st, record, kDiagSsLine, buf, sizeof buf, nullptr)))
        return 0;
    SQLUSMALLINT line = 0;
    std::memcpy(&line, buf, sizeof line);
    return int(line);
}

} // namespace

DbError diagError(SQLHSTMT st, const QString &fallback)
{
    QString text, state, last;
    int line = 0;
    for (SQLSMALLINT i = 1; i <= 20; ++i) {
        SQLWCHAR code[6] = {0};
        SQLINTEGER native = 0;
        SQLWCHAR msg[1024];
        SQLSMALLINT len = 0;
        const SQLRETURN rc =
            api().SQLGetDiagRecW(SQL_HANDLE_STMT, st, i, code, &native, msg, SQLSMALLINT(std::size(msg)), &len);
        if (!SQL_SUCCEEDED(rc))
            break;
        // The state of the first error, not of a warning or message before it.
        const QString recordState = fromWide(code, 5);
        if (state.isEmpty() ||
            (state.startsWith(QLatin1String("01")) && !recordState.startsWith(QLatin1String("01")))) {
            state = recordState;
            line = diagLine(st, i);
        }
        const QString m = fromWide(msg, std::clamp<qsizetype>(len, 0, qsizetype(std::size(msg)) - 1)).trimmed();
        if (!m.isEmpty() && m != last) {
            if (!text.isEmpty())
                text += u' ';
            text += m;
            last = m;
        }
    }
    DbError e(text.isEmpty() ? fallback : text, state);
    e.setLine(line);
    return e;
}

QStringList infoMessages(SQLHSTMT st)
{
    QStringList out;
    for (SQLSMALLINT i = 1; i <= 200; ++i) {
        SQLWCHAR code[6] = {0};
        SQLINTEGER native = 0;
        SQLWCHAR msg[2048];
        SQLSMALLINT len = 0;
        if (!SQL_SUCCEEDED(
                api().SQLGetDiagRecW(SQL_HANDLE_STMT, st, i, code, &native, msg, SQLSMALLINT(std::size(msg)), &len)))
            break;
        if (fromWide(code, 5) != u"01000")
            continue;
        QString m = fromWide(msg, std::clamp<qsizetype>(len, 0, qsizetype(std::size(msg)) - 1));
        while (m.startsWith(u'[') && m.indexOf(u']') > 0)
            m = m.mid(m.indexOf(u']') + 1);
        out << m.trimmed();
    }
    return out;
}

QString firstState(SQLHSTMT st)
{
    SQLWCHAR code[6] = {0};
    SQLINTEGER native = 0;
    // Room for one character is enough: a cut message still counts as success, and the state is
    // written in full.
    SQLWCHAR msg[2];
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(api().SQLGetDiagRecW(SQL_HANDLE_STMT, st, 1, code, &native, msg, 2, &len)))
        return QString();
    return fromWide(code, 5);
}

bool Statement::allocate(SQLHDBC dbc)
{
    if (!SQL_SUCCEEDED(api().SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h))) {
        // Null tells Executing and the destructor that there is nothing to register or free.
        h = nullptr;
        return false;
    }
    return true;
}

// The cancel point is looked up by thread here and again in the destructor, so both must run on
// the same thread.
Executing::Executing(Statement &st) : m_st(st)
{
    if (CancelPoint *p = CancelPoint::current(); p && st.h)
        p->enterStatement(st.h);
}

Executing::~Executing()
{
    // A cancel stuck in the driver still holds the handle: it is left to it.
    if (CancelPoint *p = CancelPoint::current(); p && m_st.h && !p->leaveStatement(m_st.h))
        m_st.abandoned = true;
}

Statement::~Statement()
{
    if (h) {
        if (abandoned)
            return;
        // Closes an open cursor before the handle goes.
        api().SQLFreeStmt(h, SQL_CLOSE);
        api().SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
}

} // namespace nv::odbc
