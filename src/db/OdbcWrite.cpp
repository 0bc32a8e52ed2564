/*
 * Runs one statement with bound values on an open ODBC connection and gives back the changed-row
 * count or, on request, the first column of the returned rows. bindOne copies each value into a
 * Bound and hands the driver the addresses inside it. The driver reads them only when the
 * statement executes, so all binding comes first and the buffers must outlive the execution. A
 * failed allocation, binding or execution throws a DbError.
 */
#include "db/OdbcWrite.h"

#include "db/DbError.h"
#include "db/OdbcApi.h"

#include <QDateTime>
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace nv::odbc {

namespace {

/// One value's buffer, kept until the statement has run.
struct Bound {
    std::u16string text;
    QByteArray bytes;
    SQLBIGINT integer = 0;
    SQLDOUBLE real = 0;
    unsigned char bit = 0;
    DATE_STRUCT date{};
    TIME_STRUCT time{};
    TIMESTAMP_STRUCT stamp{};
    // Byte length of text or binary data, 0 for the fixed-size types, or SQL_NULL_DATA. The driver
    // reads it at execution, so it lives here and not in bindOne.
    SQLLEN ind = 0;
};

void bindOne(SQLHSTMT st, SQLUSMALLINT n, const QVariant &v, Bound &b)
{
    SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR, digits = 0;
    SQLULEN size = 1;
    SQLPOINTER data = nullptr;
    SQLLEN length = 0;
    const bool null = v.isNull();
    switch (v.typeId()) {
    // These three all fit a signed 64-bit integer. An unsigned 64-bit value might not, and goes as
    // text through the default case.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        cType = SQL_C_SBIGINT;
        sqlType = SQL_BIGINT;
        size = 19;
        b.integer = v.toLongLong();
        data = &b.integer;
        break;
    case QMetaType::Double:
        cType = SQL_C_DOUBLE;
        sqlType = SQL_DOUBLE;
        size = 15;
        b.real = v.toDouble();
        data = &b.real;
        break;
    case QMetaType::Bool:
        cType = SQL_C_BIT;
        sqlType = SQL_BIT;
        b.bit = v.toBool() ? 1 : 0;
        data = &b.bit;
        break;
    case QMetaType::QDate: {
        cType = SQL_C_TYPE_DATE;
        sqlType = SQL_TYPE_DATE;
        size = 10;
        const QDate d = v.toDate();
        b.date = {SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day())};
        data = &b.date;
        break;
    }
    case QMetaType::QTime: {
        cType = SQL_C_TYPE_TIME;
        sqlType = SQL_TYPE_TIME;
        size = 8;
        const QTime t = v.toTime();
        b.time = {SQLUSMALLINT(t.hour()), SQLUSMALLINT(t.minute()), SQLUSMALLINT(t.second())};
        data = &b.time;
        break;
    }
    case QMetaType::QDateTime: {
        cType = SQL_C_TYPE_TIMESTAMP;
        sqlType = SQL_TYPE_TIMESTAMP;
        // 23 is the length of "yyyy-mm-dd hh:mm:ss.fff". The fraction field counts nanoseconds, so
        // 250 ms is stored as 250000000.
        size = 23;
        digits = 3; // milliseconds, which datetime and datetime2 both take
        const QDateTime dt = v.toDateTime();
        const QDate d = dt.date();
        const QTime t = dt.time();
        b.stamp = {SQLSMALLINT(d.year()),           SQLUSMALLINT(d.month()),  SQLUSMALLINT(d.day()),
                   SQLUSMALLINT(t.hour()),          SQLUSMALLINT(t.minute()), SQLUSMALLINT(t.second()),
                   SQLUINTEGER(t.msec()) * 1000000u};
        data = &b.stamp;
        break;
    }
    case QMetaType::QByteArray:
        cType = SQL_C_BINARY;
        b.bytes = v.toByteArray();
        // SQL Server's varbinary(n) ends at 8000 bytes, so 8001 bytes are declared as the long
        // type.
        sqlType = b.bytes.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
        size = SQLULEN(std::max<qsizetype>(b.bytes.size(), 1));
        data = b.bytes.data();
        length = SQLLEN(b.bytes.size());
        break;
    default:
        b.text = v.toString().toStdU16String();
        // Counted in UTF-16 units, with nvarchar(n)'s limit of 4000; a character outside the basic
        // plane counts as two.
        sqlType = b.text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        size = SQLULEN(std::max<size_t>(b.text.size(), 1));
        data = b.text.data();
        // The size above is in characters, this one in bytes: "abc" has size 3 and length 6. Empty
        // text has size 1 and length 0.
        length = SQLLEN(b.text.size() * sizeof(char16_t));
        break;
    }
    // A Null keeps the SQL type chosen by the switch, so a Null date is still declared as a date.
    // An invalid QVariant ends up as Null text.
    b.ind = null ? SQL_NULL_DATA : length;
    if (null)
        data = nullptr;
    const SQLLEN bufferLength = length;
    // Fixed-size C types take no length; the indicator is 0 for them unless Null.
    if (!null && (cType != SQL_C_WCHAR && cType != SQL_C_BINARY))
        b.ind = 0;
    if (!SQL_SUCCEEDED(
            api().SQLBindParameter(st, n, SQL_PARAM_INPUT, cType, sqlType, size, digits, data, bufferLength, &b.ind)))
        throw diagError(st);
}

} // namespace

qint64 execute(void *dbc, const QString &sql, const QVariantList &values, QList<QByteArray> *returned)
{
    if (!api().ok)
        throw DbError(QStringLiteral("The ODBC driver manager is not available."));
    Statement st;
    if (!st.allocate(dbc))
        throw DbError(QStringLiteral("Unable to allocate statement."));
    // Forward-only and read-only: FreeTDS would otherwise ask for a server cursor.
    api().SQLSetStmtAttr(st.h, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_CURSOR_FORWARD_ONLY)), 0);
    api().SQLSetStmtAttr(st.h, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_CONCUR_READ_ONLY)), 0);
    // Growing a vector would move the elements and leave the driver with dangling addresses of the
    // values bound before; emplace_back on a deque moves none.
    std::deque<Bound> buffers; // stable addresses
    for (qsizetype i = 0; i < values.size(); ++i)
        bindOne(st.h, SQLUSMALLINT(i + 1), values[i], buffers.emplace_back());
    std::u16string text = sql.toStdU16String();
    SQLRETURN rc;
    {
        Executing executing(st);
        rc = api().SQLExecDirectW(st.h, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(text.size()));
    }
    // ODBC 3 reports an UPDATE or DELETE that matched no row this way, so it means zero rows and
    // not a failure.
    if (rc == SQL_NO_DATA)
        return 0;
    if (!SQL_SUCCEEDED(rc))
        throw diagError(st.h);
    if (returned) {
        qint64 rows = 0;
        fetchEach(st.h, [&](SQLHSTMT h) {
            char bytes[64];
            SQLLEN ind = 0;
            // A longer value is cut to 64 bytes and still counts as success, but ind may give its
            // full length. Hence the clamp below: for 100 bytes, ind is 100 and 64 are kept.
            if (!SQL_SUCCEEDED(api().SQLGetData(h, 1, SQL_C_BINARY, bytes, SQLLEN(sizeof bytes), &ind)))
                throw diagError(h);
            returned->append(ind == SQL_NULL_DATA
                                 ? QByteArray()
                                 : QByteArray(bytes, qsizetype(std::clamp<SQLLEN>(ind, 0, sizeof bytes))));
            ++rows;
        });
        while (SQL_SUCCEEDED(api().SQLMoreResults(st.h))) {
        }
        return rows;
    }
    // -1 tells the caller that the count is unknown, either because the call failed or because the
    // driver itself gave -1.
    SQLLEN n = -1;
    if (!SQL_SUCCEEDED(api().SQLRowCount(st.h, &n)))
        n = -1;
    return qint64(n);
}

} // namespace nv::odbc
