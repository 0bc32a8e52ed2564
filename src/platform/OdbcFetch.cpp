/*
 * Runs one SQL text directly through the ODBC driver manager and loads the first row-returning
 * result into a CellStore. runOdbc executes the text and steps through its results; RowReader
 * describes the columns, plans a buffer for each and chooses between block, single-row and
 * cell-by-cell reading. Whichever way is taken, values end as UTF-8 text or raw bytes appended in
 * column order. Failed fetches raise a DbError built from the statement's diagnostics, while a
 * stop asked for through the progress ticker returns the rows read so far, marked partial.
 */
#include "platform/OdbcFetch.h"

#include "platform/DbError.h"
#include "platform/DbTypes.h"
#include "platform/LoadProgress.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <string>
#include <type_traits>
#include <vector>

// Rows are fetched a block at a time into buffers bound per column (a
// thousand rows per call instead of one call per cell), and each cell's
// text goes straight into the CellStore. Columns without a useful size
// (text, memo, image) are read cell by cell; a bound cell that comes back cut
// off is read again whole.

namespace nv {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters are UTF-16");

// The driver manager's functions, from the libodbc that the QODBC plug-in
// has loaded (the library is not linked here).
struct Api {
// decltype gives each pointer the exact signature from the ODBC headers, so calls through it are
// type-checked like direct ones.
#define NV_ODBC(name) decltype(&::name) name = nullptr
    NV_ODBC(SQLAllocHandle);
    NV_ODBC(SQLFreeHandle);
    NV_ODBC(SQLFreeStmt);
    NV_ODBC(SQLCancel);
    NV_ODBC(SQLExecDirectW);
    NV_ODBC(SQLNumResultCols);
    NV_ODBC(SQLDescribeColW);
    NV_ODBC(SQLColAttribute);
    NV_ODBC(SQLRowCount);
    NV_ODBC(SQLMoreResults);
    NV_ODBC(SQLSetStmtAttr);
    NV_ODBC(SQLBindCol);
    NV_ODBC(SQLFetch);
    NV_ODBC(SQLGetData);
    NV_ODBC(SQLSetPos);
    NV_ODBC(SQLGetInfo);
    NV_ODBC(SQLGetDiagRecW);
#undef NV_ODBC
    bool ok = false;
};

const Api &api()
{
    // The lookup runs once, on the first call, and its result holds for the life of the process.
    // That first call therefore has to come after libodbc has been loaded.
    static const Api a = [] {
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
            // A single missing function leaves ok false, and runOdbc then refuses to start; other
            // code here can call the pointers without checking them.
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
        a.ok = all;
        return a;
    }();
    return a;
}

QString fromWide(const SQLWCHAR *s, qsizetype n)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(s), n);
}

// The statement's diagnostics: every message (as Qt joins them) and the
// SQLSTATE of the first.
DbError diagError(SQLHSTMT st, const QString &fallback = QStringLiteral("Unknown database error."))
{
    // Call this right after the failing function: the next ODBC call on the same handle replaces
    // its diagnostics.
    QString text, state, last;
    // Diagnostic records are numbered from 1. The loop ends at the first one that cannot be read,
    // or after 20.
    for (SQLSMALLINT i = 1; i <= 20; ++i) {
        SQLWCHAR code[6] = {0};
        SQLINTEGER native = 0;
        SQLWCHAR msg[1024];
        SQLSMALLINT len = 0;
        const SQLRETURN rc =
            api().SQLGetDiagRecW(SQL_HANDLE_STMT, st, i, code, &native, msg, SQLSMALLINT(std::size(msg)), &len);
        if (!SQL_SUCCEEDED(rc))
            break;
        if (state.isEmpty())
            state = fromWide(code, 5);
        // The driver reports the full message length even when the text was cut to the buffer. A
        // length of 3000 is clamped to the 1023 characters that are really there.
        const QString m = fromWide(msg, std::clamp<qsizetype>(len, 0, qsizetype(std::size(msg)) - 1)).trimmed();
        // A message equal to the last one kept is not repeated.
        if (!m.isEmpty() && m != last) {
            if (!text.isEmpty())
                text += u' ';
            text += m;
            last = m;
        }
    }
    return DbError(text.isEmpty() ? fallback : text, state);
}

QString firstState(SQLHSTMT st)
{
    SQLWCHAR code[6] = {0};
    SQLINTEGER native = 0;
    // The message itself is not wanted. Cutting it to this tiny buffer gives
    // SQL_SUCCESS_WITH_INFO, which still counts as success, and the state is filled in all the
    // same.
    SQLWCHAR msg[2];
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(api().SQLGetDiagRecW(SQL_HANDLE_STMT, st, 1, code, &native, msg, 2, &len)))
        return QString();
    return fromWide(code, 5);
}

// Owns the statement handle, so every way out of runOdbc, exceptions included, closes the cursor
// and frees it. A handle that was never allocated stays null and is left alone.
struct Statement {
    SQLHSTMT h = nullptr;
    ~Statement()
    {
        if (h) {
            api().SQLFreeStmt(h, SQL_CLOSE);
            api().SQLFreeHandle(SQL_HANDLE_STMT, h);
        }
    }
};

// UTF-16 to UTF-8, appended; unpaired surrogates become U+FFFD as in Qt.
void appendUtf8(const char16_t *s, size_t n, std::string &out)
{
    size_t i = 0;
    while (i < n) {
        const char16_t c = s[i];
        // ASCII needs no decoding and takes the short way out.
        if (c < 0x80) {
            out.push_back(char(c));
            ++i;
            continue;
        }
        char32_t cp = c;
        ++i;
        if (c >= 0xD800 && c < 0xDC00 && i < n && s[i] >= 0xDC00 && s[i] < 0xE000) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F
            // 98 80.
            cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // Only the lone surrogate is consumed; the unit after it is decoded in its own right
            // on the next turn.
            cp = 0xFFFD;
        }
        if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // U+4E2D takes this branch and becomes E4 B8 AD.
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
}

// Selects how a fetched value becomes text, whereas Column::cType says in which form the driver is
// asked for it. Bytes covers values that are UTF-8 or ASCII already and are copied unchanged.
enum class Kind { Integer, Date, Time, Stamp, Binary, Bytes, Text };

// The plan for one result column and, in bound reading, its buffers: buf holds one cell of `width`
// bytes per row of the block, ind the byte length or SQL_NULL_DATA for each row. The driver keeps
// pointers into both, so they must not be resized while bound.
struct Column {
    Kind kind = Kind::Text;
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLLEN width = 0;    // bytes of one bound cell
    bool bounded = true; // can be bound with a buffer of `width`
    std::vector<char> buf;
    std::vector<SQLLEN> ind;
};

// Wider columns are not bound, which keeps a block's memory in proportion. The limit is applied
// after the allowances made in planColumn.
constexpr SQLULEN MaxBoundChars = 4000;

// utf8Bytes: the driver hands character data as UTF-8 bytes when asked
// for binary data.
Column planColumn(SQLSMALLINT sqlType, SQLULEN size, bool utf8Bytes)
{
    Column c;
    switch (sqlType) {
    // These types all fit a 64-bit integer, so one buffer format serves them. SQL_BIGINT goes
    // through the default branch instead and is read as text.
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT:
        c.kind = Kind::Integer;
        c.cType = SQL_C_SBIGINT;
        c.width = sizeof(SQLBIGINT);
        break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        c.kind = Kind::Date;
        c.cType = SQL_C_TYPE_DATE;
        c.width = sizeof(DATE_STRUCT);
        break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        c.kind = Kind::Time;
        c.cType = SQL_C_TYPE_TIME;
        c.width = sizeof(TIME_STRUCT);
        break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        c.kind = Kind::Stamp;
        c.cType = SQL_C_TYPE_TIMESTAMP;
        c.width = sizeof(TIMESTAMP_STRUCT);
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        c.kind = Kind::Binary;
        c.cType = SQL_C_BINARY;
        // A size of 0 gives no usable buffer length, so such a column is read piece by piece like
        // the long types.
        c.bounded = sqlType != SQL_LONGVARBINARY && size > 0 && size <= MaxBoundChars;
        c.width = c.bounded ? SQLLEN(size) : 0;
        break;
    default: {
        // Text as the driver writes it: characters, numbers, GUIDs, intervals.
        SQLULEN chars = size;
        const bool number = sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL || sqlType == SQL_FLOAT ||
                            sqlType == SQL_DOUBLE || sqlType == SQL_REAL || sqlType == SQL_BIGINT;
        // For exact numbers the size counts digits only: precision 4 with scale 4 can print as
        // -0.1234, which is 4 + 3 = 7 characters. For the other numeric types the size does not
        // tell the printed length, so at least 32 characters are allowed.
        if (sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL)
            chars = size + 3; // sign, point, leading zero
        else if (number)
            chars = std::max<SQLULEN>(size, 32);
        if (number) {
            // Digits are ASCII in every character set: read as narrow text, no conversion.
            c.kind = Kind::Bytes;
            c.cType = SQL_C_CHAR;
        }
        const bool character =
            sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_WCHAR || sqlType == SQL_WVARCHAR;
        if (character && utf8Bytes) {
            // The driver's own bytes are UTF-8 already: no conversion to UTF-16 and back.
            c.kind = Kind::Bytes;
            c.cType = SQL_C_BINARY;
            // One UTF-16 unit needs at most three bytes, and a surrogate pair needs four for its
            // two units. A size of 100 thus allows 300 bytes, while a size of 2000 gives 6000,
            // exceeds the limit and is left unbound.
            chars = chars * 3; // UTF-8 bytes of as many UTF-16 units
        }
        c.bounded = sqlType != SQL_LONGVARCHAR && sqlType != SQL_WLONGVARCHAR && chars > 0 && chars <= MaxBoundChars;
        // The extra character is room for the terminator: ten wide characters take 22 bytes.
        c.width = c.bounded ? SQLLEN((chars + 1) * (c.cType != SQL_C_WCHAR ? 1 : sizeof(SQLWCHAR))) : 0;
        break;
    }
    }
    return c;
}

// The indicator holds the value's full length in bytes without the terminator, even if less was
// stored. A wide cell of 22 bytes holds up to 20 bytes of text, so an indicator of 24 means it was
// cut. Null must be ruled out by the caller first.
bool truncated(const Column &c, SQLLEN ind)
{
    // The driver could not tell the length, so the cell is treated as cut and read again.
    if (ind == SQL_NO_TOTAL)
        return true;
    switch (c.cType) {
    case SQL_C_WCHAR:
        return ind > c.width - SQLLEN(sizeof(SQLWCHAR));
    case SQL_C_CHAR:
        return ind > c.width - 1;
    case SQL_C_BINARY:
        return ind > c.width;
    default:
        return false;
    }
}

// One cell's text from a fixed-size value or from text/bytes of known length.
void formatCell(const Column &c, const char *p, SQLLEN ind, std::string &out)
{
    // Expects a value that is neither Null nor cut off. The output string is reused from cell to
    // cell, hence the clearing.
    out.clear();
    char tmp[64];
    auto two = [](char *p, unsigned v) {
        p[0] = char('0' + v / 10 % 10);
        p[1] = char('0' + v % 10);
    };
    auto date = [&](char *p, int y, unsigned m, unsigned d) {
        // The digit-by-digit path below writes exactly four year digits; other years go through
        // snprintf and may come out longer, which is why the length is returned.
        if (y < 0 || y > 9999)
            return size_t(std::snprintf(p, 32, "%04d-%02u-%02u", y, m, d));
        two(p, unsigned(y) / 100);
        two(p + 2, unsigned(y) % 100);
        p[4] = '-';
        two(p + 5, m);
        p[7] = '-';
        two(p + 8, d);
        return size_t(10);
    };
    auto time = [&](char *p, unsigned h, unsigned m, unsigned s) {
        two(p, h);
        p[2] = ':';
        two(p + 3, m);
        p[5] = ':';
        two(p + 6, s);
        return size_t(8);
    };
    switch (c.kind) {
    case Kind::Integer: {
        SQLBIGINT v;
        // The value lies in a plain char buffer with no promise of alignment, so it is copied out
        // rather than read through a cast pointer.
        std::memcpy(&v, p, sizeof v);
        const auto res = std::to_chars(tmp, tmp + sizeof tmp, v);
        out.assign(tmp, res.ptr);
        break;
    }
    case Kind::Date: {
        DATE_STRUCT d;
        std::memcpy(&d, p, sizeof d);
        out.assign(tmp, date(tmp, d.year, d.month, d.day));
        break;
    }
    case Kind::Time: {
        TIME_STRUCT t;
        std::memcpy(&t, p, sizeof t);
        out.assign(tmp, time(tmp, t.hour, t.minute, t.second));
        break;
    }
    case Kind::Stamp: {
        TIMESTAMP_STRUCT t;
        std::memcpy(&t, p, sizeof t);
        // The fraction is in nanoseconds: 120000000 gives 120 and prints as .120. Anything below a
        // millisecond is dropped, so 999999 prints no fraction at all.
        const unsigned ms = unsigned(t.fraction / 1000000);
        size_t n = date(tmp, t.year, t.month, t.day);
        tmp[n++] = ' ';
        n += time(tmp + n, t.hour, t.minute, t.second);
        if (ms) {
            tmp[n++] = '.';
            tmp[n++] = char('0' + ms / 100 % 10);
            two(tmp + n, ms % 100);
            n += 2;
        }
        out.assign(tmp, n);
        break;
    }
    case Kind::Binary:
    case Kind::Bytes:
        out.assign(p, size_t(ind));
        break;
    case Kind::Text:
        // The indicator counts bytes, the converter UTF-16 units.
        appendUtf8(reinterpret_cast<const char16_t *>(p), size_t(ind) / sizeof(SQLWCHAR), out);
        break;
    }
}

// Reads column `col` (1-based) of the current row with SQLGetData, in
// pieces for long values. False for Null.
bool getCell(SQLHSTMT st, SQLUSMALLINT col, const Column &c, std::string &out, std::vector<char> &scratch)
{
    out.clear();
    // Fixed-size values come whole in one call, so they need no piecewise loop.
    if (c.kind != Kind::Text && c.kind != Kind::Binary && c.kind != Kind::Bytes) {
        char fixed[sizeof(TIMESTAMP_STRUCT) + sizeof(SQLBIGINT)];
        SQLLEN ind = 0;
        const SQLRETURN rc = api().SQLGetData(st, col, c.cType, fixed, SQLLEN(sizeof fixed), &ind);
        if (!SQL_SUCCEEDED(rc))
            throw diagError(st);
        if (ind == SQL_NULL_DATA)
            return false;
        formatCell(c, fixed, ind, out);
        return true;
    }
    const bool wide = c.cType == SQL_C_WCHAR;
    // The part of each piece taken up by the driver's terminator: two bytes for wide text, one for
    // narrow text, none for binary data.
    const SQLLEN term = wide ? SQLLEN(sizeof(SQLWCHAR)) : c.cType == SQL_C_CHAR ? 1 : 0;
    scratch.resize(64 * 1024);
    std::u16string utf16; // pieces joined first, so a pair split between two stays whole
    for (;;) {
        SQLLEN ind = 0;
        // Repeated calls for the same column continue where the previous one stopped, until
        // SQL_NO_DATA says that nothing is left.
        const SQLRETURN rc = api().SQLGetData(st, col, c.cType, scratch.data(), SQLLEN(scratch.size()), &ind);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            throw diagError(st);
        if (ind == SQL_NULL_DATA)
            return false;
        // The indicator gives what was left before this call. With the 65536-byte buffer, a wide
        // value of 100000 bytes first yields 65534 bytes; the second call reports the remaining
        // 34466 and ends the loop.
        const bool more = rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind > SQLLEN(scratch.size()) - term);
        const SQLLEN got = more ? SQLLEN(scratch.size()) - term : ind;
        if (wide)
            utf16.append(reinterpret_cast<const char16_t *>(scratch.data()), size_t(got) / sizeof(SQLWCHAR));
        else
            out.append(scratch.data(), size_t(got));
        if (!more)
            break;
    }
    if (wide)
        appendUtf8(utf16.data(), utf16.size(), out);
    return true;
}

SQLUSMALLINT getDataExtensions(SQLHDBC dbc)
{
    // When the driver does not answer, 0 sends the caller to readUnbound, which relies on none of
    // these extensions.
    SQLUINTEGER v = 0;
    if (!SQL_SUCCEEDED(api().SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &v, sizeof v, nullptr)))
        return 0;
    return SQLUSMALLINT(v);
}

// Reads one result of an executed statement into the LoadedResult it refers to. Statement, result
// and ticker belong to runOdbc and must outlive the reader.
class RowReader {
public:
    RowReader(SQLHDBC dbc, SQLHSTMT st, LoadedResult &r, ProgressTicker &ticker)
        : m_dbc(dbc), m_st(st), m_r(r), m_ticker(ticker)
    {
    }

    /// Reads every row of the current result; false when the read was stopped.
    bool read(SQLSMALLINT n)
    {
        m_cols.clear();
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(n); ++c) {
            SQLWCHAR name[256];
            SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            if (!SQL_SUCCEEDED(api().SQLDescribeColW(m_st, c, name, SQLSMALLINT(std::size(name)), &nameLen, &type,
                                                     &size, &digits, &nullable)))
                throw diagError(m_st);
            FieldInfo f;
            f.name = fromWide(name, std::clamp<qsizetype>(nameLen, 0, qsizetype(std::size(name)) - 1));
            f.type = typeCodeFromOdbc(type);
            m_r.fields.push_back(f);
            // The order of the conditions matters: the column's type name is requested only once
            // the driver is known to hand over UTF-8.
            m_cols.push_back(planColumn(type, size, utf8Bytes() && isPgText(c)));
        }
        m_r.cells = std::make_shared<CellStore>(n);
        bool allBounded = true;
        for (const Column &c : m_cols)
            allBounded = allBounded && c.bounded;
        const SQLUSMALLINT ext = getDataExtensions(m_dbc);
        // A cut-off cell of a bound column has to be read again with SQLGetData. SQL_GD_BLOCK says
        // the driver allows that within a multi-row block, SQL_GD_BOUND on a column that is bound.
        // One unbounded column is enough to send the whole result to readUnbound.
        if (allBounded && (ext & SQL_GD_BLOCK))
            return readBound(blockRows());
        if (allBounded && (ext & SQL_GD_BOUND))
            return readBound(1);
        return readUnbound();
    }

private:
    // psqlODBC's Unicode driver sets the session's client encoding to UTF-8,
    // and gives the bytes of text columns unchanged as binary data.
    bool utf8Bytes()
    {
        if (m_utf8Bytes < 0) {
            char name[64] = {0};
            SQLSMALLINT len = 0;
            m_utf8Bytes =
                SQL_SUCCEEDED(api().SQLGetInfo(m_dbc, SQL_DRIVER_NAME, name, SQLSMALLINT(sizeof name), &len)) &&
                qstrnicmp(name, "psqlodbcw", 9) == 0;
        }
        return m_utf8Bytes > 0;
    }

    // The server's own type of a column is one of its character types (a
    // boolean, for one, is reported as character data but is not).
    bool isPgText(SQLUSMALLINT col)
    {
        char name[64] = {0};
        SQLSMALLINT len = 0;
        // If the name cannot be had, the column is simply read as wide text or by its own type.
        if (!SQL_SUCCEEDED(
                api().SQLColAttribute(m_st, col, SQL_DESC_TYPE_NAME, name, SQLSMALLINT(sizeof name), &len, nullptr)))
            return false;
        for (const char *t : {"varchar", "bpchar", "char", "text", "name"})
            if (qstricmp(name, t) == 0)
                return true;
        return false;
    }

    SQLULEN blockRows() const
    {
        SQLLEN rowBytes = 0;
        for (const Column &c : m_cols)
            rowBytes += c.width + SQLLEN(sizeof(SQLLEN));
        // Aims at 4 MiB per block, within 1 to 1024 rows. Twenty wide columns of 4000 characters
        // take 20 * (8002 + 8) = 160200 bytes a row with 8-byte indicators, giving 26 rows; narrow
        // rows reach the cap of 1024.
        return std::clamp<SQLULEN>(SQLULEN((4 << 20) / std::max<SQLLEN>(rowBytes, 1)), 1, 1024);
    }

    void setAttr(SQLINTEGER attr, SQLPOINTER value)
    {
        if (!SQL_SUCCEEDED(api().SQLSetStmtAttr(m_st, attr, value, 0)))
            throw diagError(m_st);
    }

    bool readBound(SQLULEN rows)
    {
        SQLULEN fetched = 0;
        std::vector<SQLUSMALLINT> status(rows);
        // A single row needs no array settings, as one row per fetch is the ODBC default.
        if (rows > 1) {
            setAttr(SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_BIND_BY_COLUMN)));
            setAttr(SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows));
            setAttr(SQL_ATTR_ROW_STATUS_PTR, status.data());
        }
        setAttr(SQL_ATTR_ROWS_FETCHED_PTR, &fetched);
        for (size_t c = 0; c < m_cols.size(); ++c) {
            Column &col = m_cols[c];
            // Sized before binding, because SQLBindCol stores the addresses and each SQLFetch
            // writes to them. Row i of the column starts at width * i.
            col.buf.resize(size_t(col.width) * rows);
            col.ind.resize(rows);
            if (!SQL_SUCCEEDED(
                    api().SQLBindCol(m_st, SQLUSMALLINT(c + 1), col.cType, col.buf.data(), col.width, col.ind.data())))
                throw diagError(m_st);
        }
        CellStore &cells = *m_r.cells;
        std::string text;
        std::vector<char> scratch;
        bool complete = true;
        for (;;) {
            const SQLRETURN rc = api().SQLFetch(m_st);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc))
                throw diagError(m_st);
            // The last block may be shorter than the array, so the count from the driver is the
            // limit, not `rows`.
            for (SQLULEN i = 0; i < fetched && complete; ++i) {
                if (rows > 1 && status[i] == SQL_ROW_ERROR)
                    throw diagError(m_st);
                // Asked before the row's first cell is appended, so a stop leaves only whole rows
                // in the store.
                if (!m_ticker.row(cells.rowCount())) {
                    complete = false;
                    break;
                }
                // A one-row fetch already stands on its row. In a block the cursor is moved at
                // most once per row, at the first cell that was cut off.
                bool positioned = rows == 1;
                for (size_t c = 0; c < m_cols.size(); ++c) {
                    const Column &col = m_cols[c];
                    const SQLLEN ind = col.ind[i];
                    if (ind == SQL_NULL_DATA) {
                        cells.appendNull();
                        continue;
                    }
                    const char *at = col.buf.data() + size_t(col.width) * i;
                    if (!truncated(col, ind)) {
                        // These bytes are final already and go from the bound buffer to the store
                        // without passing through `text`.
                        if (col.kind == Kind::Bytes || col.kind == Kind::Binary) {
                            cells.appendCell(QByteArrayView(at, qsizetype(ind)));
                            continue;
                        }
                        if (col.kind == Kind::Integer) {
                            SQLBIGINT v;
                            std::memcpy(&v, at, sizeof v);
                            // The longest 64-bit value, with its sign, has 20 characters.
                            char digits[24];
                            const auto res = std::to_chars(digits, digits + sizeof digits, v);
                            cells.appendCell(QByteArrayView(digits, res.ptr - digits));
                            continue;
                        }
                        // Dates, times, timestamps and wide text that arrived whole.
                        formatCell(col, at, ind, text);
                    } else {
                        // Cut off in the buffer: read the whole value from the row.
                        if (!positioned) {
                            if (!SQL_SUCCEEDED(
                                    api().SQLSetPos(m_st, SQLSETPOSIROW(i + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
                                throw diagError(m_st);
                            positioned = true;
                        }
                        if (!getCell(m_st, SQLUSMALLINT(c + 1), col, text, scratch)) {
                            cells.appendNull();
                            continue;
                        }
                    }
                    cells.appendCell(QByteArrayView(text.data(), qsizetype(text.size())));
                }
            }
            if (!complete)
                break;
        }
        // The driver still holds the addresses of the column buffers and of the local `fetched`
        // and `status`. They are withdrawn before those locals go out of scope, since the
        // statement is used again for SQLMoreResults. This is done after a stop as well, and
        // failures here are not reported.
        api().SQLFreeStmt(m_st, SQL_UNBIND);
        api().SQLSetStmtAttr(m_st, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        if (rows > 1) {
            api().SQLSetStmtAttr(m_st, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
            api().SQLSetStmtAttr(m_st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        }
        return complete;
    }

    bool readUnbound()
    {
        // Nothing is bound: each row is fetched alone and its columns are read in rising order,
        // the one order every ODBC driver supports for SQLGetData.
        CellStore &cells = *m_r.cells;
        std::string text;
        std::vector<char> scratch;
        for (;;) {
            const SQLRETURN rc = api().SQLFetch(m_st);
            if (rc == SQL_NO_DATA)
                return true;
            if (!SQL_SUCCEEDED(rc))
                throw diagError(m_st);
            if (!m_ticker.row(cells.rowCount()))
                return false;
            for (size_t c = 0; c < m_cols.size(); ++c) {
                if (getCell(m_st, SQLUSMALLINT(c + 1), m_cols[c], text, scratch))
                    cells.appendCell(QByteArrayView(text.data(), qsizetype(text.size())));
                else
                    cells.appendNull();
            }
        }
    }

    SQLHDBC m_dbc;
    SQLHSTMT m_st;
    LoadedResult &m_r;
    ProgressTicker &m_ticker;
    std::vector<Column> m_cols;
    // -1 until the driver's name has been asked for, then 0 or 1, so the question is put once per
    // reader.
    int m_utf8Bytes = -1;
};

} // namespace

LoadedResult runOdbc(void *dbc, const QString &sql, LoadProgress *progress)
{
    if (!api().ok)
        throw DbError(QStringLiteral("The ODBC driver manager is not available."));
    LoadedResult r;
    ProgressTicker ticker(progress);
    // Refused at the start: the text is not executed, and the caller gets an empty result marked
    // partial.
    if (!ticker.start()) {
        r.partial = true;
        return r;
    }
    Statement st;
    if (!SQL_SUCCEEDED(api().SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st.h)))
        throw DbError(QStringLiteral("Unable to allocate statement."));
    // Forward-only and read-only: FreeTDS would otherwise use slow server cursors.
    api().SQLSetStmtAttr(st.h, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_CURSOR_FORWARD_ONLY)), 0);
    api().SQLSetStmtAttr(st.h, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_CONCUR_READ_ONLY)), 0);
    std::u16string text = sql.toStdU16String();
    SQLRETURN rc = api().SQLExecDirectW(st.h, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(text.size()));
    // SQL_NO_DATA is how ODBC reports an update or delete that matched no rows, so it is not an
    // error.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw diagError(st.h);
    qint64 changed = 0;
    bool anyChange = false;
    RowReader reader(dbc, st.h, r, ticker);
    for (;;) {
        SQLSMALLINT cols = 0;
        if (!SQL_SUCCEEDED(api().SQLNumResultCols(st.h, &cols)))
            throw diagError(st.h);
        // Only the first result with columns is read. A later one fits neither branch, and
        // SQLMoreResults discards it.
        if (cols > 0 && !r.hasRows) {
            r.hasRows = true;
            if (!reader.read(cols)) {
                // Stopped: the rest of the text's results are dropped with the statement.
                api().SQLCancel(st.h);
                r.partial = true;
                break;
            }
        } else if (cols == 0) {
            SQLLEN n = -1;
            // A count of -1 means the driver does not know it, and it is left out. Two statements
            // changing 3 and 0 rows add up to 3.
            if (SQL_SUCCEEDED(api().SQLRowCount(st.h, &n)) && n >= 0) {
                changed += n;
                anyChange = true;
            }
        }
        rc = api().SQLMoreResults(st.h);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc)) {
            if (firstState(st.h) == u"IM001") // the driver has no further results to give
                break;
            throw diagError(st.h);
        }
    }
    // 0 says that statements ran and changed nothing, -1 that no count was reported.
    if (!r.hasRows)
        r.rowsAffected = anyChange ? int(changed) : -1;
    return r;
}

} // namespace nv
