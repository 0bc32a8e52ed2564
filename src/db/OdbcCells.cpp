/*
 * Turns the columns of an ODBC result into UTF-8 cell text. planColumn decides from the SQL type
 * how a column is fetched, and the Column it returns steers the other functions. A value in a
 * bound buffer is tested with truncated and then written by formatCell. getCell instead fetches
 * from the current row: fixed-size values go through formatCell, text and bytes through
 * readInPieces, which joins the parts of long values. No state is kept between calls; the caller
 * owns the output string and the scratch buffer.
 */
#include "db/OdbcCells.h"

#include "db/DbTypes.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>

namespace nv::odbc {

void appendUtf8(const char16_t *s, size_t n, std::string &out)
{
    size_t i = 0;
    while (i < n) {
        const char16_t c = s[i];
        if (c < 0x80) {
            out.push_back(char(c));
            ++i;
            continue;
        }
        char32_t cp = c;
        ++i;
        // A high and a low surrogate together make one code point: D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600, written below as the four bytes F0 9F 98 80. The bound on i
        // keeps a high half at the very end from reading past the text.
        if (c >= 0xD800 && c < 0xDC00 && i < n && s[i] >= 0xDC00 && s[i] < 0xE000) {
            cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // One unit is consumed here, so a normal character after a lone half is still decoded
            // by itself.
            cp = 0xFFFD;
        }
        if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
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

void trimFraction(std::string &time)
{
    // Without a point there is nothing to trim; going on would eat the zeros of the seconds in
    // "10:30:00".
    const size_t dot = time.find('.');
    if (dot == std::string::npos)
        return;
    size_t len = time.size();
    while (len > dot + 1 && time[len - 1] == '0')
        --len;
    time.resize(len == dot + 1 ? dot : len);
}

Column planColumn(SQLSMALLINT sqlType, SQLULEN size, bool utf8Bytes, bool utf8Chars)
{
    // Starts as bounded UTF-16 text, the defaults of Column; each case sets what differs.
    Column c;
    switch (sqlType) {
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
        // As text: ODBC's time structure has no fraction (PostgreSQL's
        // time keeps microseconds), the driver's text does.
        c.kind = Kind::TimeText;
        c.cType = SQL_C_CHAR;
        c.width = 40;
        break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        c.kind = Kind::Stamp;
        c.cType = SQL_C_TYPE_TIMESTAMP;
        c.width = sizeof(TIMESTAMP_STRUCT);
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        // As binary values: the driver's own text may carry 17 digits (0.050000000000000003).
        c.kind = Kind::Double;
        c.cType = SQL_C_DOUBLE;
        c.width = sizeof(SQLDOUBLE);
        break;
    case SQL_REAL:
        c.kind = Kind::Float;
        c.cType = SQL_C_FLOAT;
        c.width = sizeof(SQLREAL);
        break;
    case SqlServerTime2:
        // SQL Server's time(n): its text ("10:30:15.1230000") without the trailing zeros.
        c.kind = Kind::TimeText;
        c.cType = SQL_C_CHAR;
        c.width = 40;
        break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        c.kind = Kind::Binary;
        c.cType = SQL_C_BINARY;
        // A size of 0 means no usable length, so such a column is not bound; its width stays 0 and
        // its value has to be fetched in pieces.
        c.bounded = sqlType != SQL_LONGVARBINARY && size > 0 && size <= MaxBoundChars;
        c.width = c.bounded ? SQLLEN(size) : 0;
        break;
    default: {
        // Text as the driver writes it: characters, numbers, GUIDs, intervals.
        SQLULEN chars = size;
        // The catalogued size of a decimal counts digits alone: decimal(10,2) needs 13 characters,
        // 14 bytes with the terminator. A bigint gets room for at least 32.
        const bool number = sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL || sqlType == SQL_BIGINT;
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
            // Tripled before the limit is tested below, so the limit counts bytes here:
            // varchar(1333) gives 3999 and can be bound, varchar(1334) gives 4002 and cannot.
            chars = chars * 3; // UTF-8 bytes of as many UTF-16 units
        }
        // Here the limit is tested before tripling, so 4000 characters still bind, with 12001
        // bytes. Longer columns and those of size 0 fall through and are read as unbounded UTF-16.
        if (character && !utf8Bytes && utf8Chars && chars > 0 && chars <= MaxBoundChars) {
            // UTF-8 from the driver: as many characters as the column holds
            // take at most three bytes per UTF-16 unit (a pair: four bytes).
            c.kind = Kind::Bytes;
            c.cType = SQL_C_CHAR;
            c.width = SQLLEN(chars * 3 + 1);
            break;
        }
        c.bounded = sqlType != SQL_LONGVARCHAR && sqlType != SQL_WLONGVARCHAR && chars > 0 && chars <= MaxBoundChars;
        // One character more than the column holds, for the terminator: 50 characters take 102
        // bytes as UTF-16, 51 as narrow text.
        c.width = c.bounded ? SQLLEN((chars + 1) * (c.cType != SQL_C_WCHAR ? 1 : sizeof(SQLWCHAR))) : 0;
        break;
    }
    }
    return c;
}

bool truncated(const Column &c, SQLLEN ind)
{
    // No length, or one no driver should give: the value is read again whole.
    if (ind == SQL_NO_TOTAL || (ind < 0 && ind != SQL_NULL_DATA))
        return true;
    // The length never counts the terminator, but the driver needs room for it: of 102 bytes of
    // wide text, 100 can be data. Binary data has no terminator and may fill the buffer;
    // fixed-size values cannot be cut.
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

// Expects a value that is neither Null nor truncated, so callers check both first. The fixed-size
// kinds do not look at ind at all.
void formatCell(const Column &c, const char *p, SQLLEN ind, std::string &out)
{
    out.clear();
    char tmp[64];
    auto two = [](char *p, unsigned v) {
        p[0] = char('0' + v / 10 % 10);
        p[1] = char('0' + v % 10);
    };
    auto date = [&](char *p, int y, unsigned m, unsigned d) {
        // Years outside four digits need a varying width, which the fixed positions below cannot
        // give. The length is returned because a timestamp continues right after the date.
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
        // Copied rather than cast, as p is a plain byte pointer with no promised alignment for the
        // type.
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
        size_t n = date(tmp, t.year, t.month, t.day);
        tmp[n++] = ' ';
        n += time(tmp + n, t.hour, t.minute, t.second);
        // The fraction counts billionths of a second: 120000000 gives ".120", 5000000 gives
        // ".005", 123456700 gives ".1234567", and zero gives no point at all.
        if (t.fraction) {
            // Milliseconds as three digits; a finer fraction (datetime2) in
            // as many digits as it needs.
            char digits[10];
            // The remainder holds the text to nine digits, which with the terminator fill the
            // buffer exactly.
            std::snprintf(digits, sizeof digits, "%09u", unsigned(t.fraction % 1000000000u));
            size_t keep = 9;
            while (keep > 3 && digits[keep - 1] == '0')
                --keep;
            tmp[n++] = '.';
            std::memcpy(tmp + n, digits, keep);
            n += keep;
        }
        out.assign(tmp, n);
        break;
    }
    case Kind::Double: {
        SQLDOUBLE v;
        std::memcpy(&v, p, sizeof v);
        out.assign(tmp, appendShortest(double(v), tmp));
        break;
    }
    case Kind::Float: {
        SQLREAL v;
        std::memcpy(&v, p, sizeof v);
        // Kept as a float: widened to double, 0.1 would need the digits 0.10000000149011612.
        out.assign(tmp, appendShortest(float(v), tmp));
        break;
    }
    case Kind::TimeText:
        out.assign(p, size_t(ind));
        trimFraction(out);
        break;
    case Kind::Binary:
    case Kind::Bytes:
        out.assign(p, size_t(std::max<SQLLEN>(ind, 0)));
        break;
    case Kind::Text:
        // ind counts bytes, appendUtf8 takes UTF-16 units: 6 bytes are 3 units.
        appendUtf8(reinterpret_cast<const char16_t *>(p), size_t(std::max<SQLLEN>(ind, 0)) / sizeof(SQLWCHAR), out);
        break;
    }
}

bool getCell(SQLHSTMT st, SQLUSMALLINT col, const Column &c, std::string &out, std::vector<char> &scratch)
{
    out.clear();
    if (c.kind != Kind::Text && c.kind != Kind::Binary && c.kind != Kind::Bytes && c.kind != Kind::TimeText) {
        char fixed[sizeof(TIMESTAMP_STRUCT) + sizeof(SQLBIGINT)];
        SQLLEN ind = 0;
        const SQLRETURN rc = api().SQLGetData(st, col, c.cType, fixed, SQLLEN(sizeof fixed), &ind);
        if (!SQL_SUCCEEDED(rc))
            throw diagError(st);
        // Must come before formatCell, since a Null leaves the buffer unfilled.
        if (ind == SQL_NULL_DATA)
            return false;
        formatCell(c, fixed, ind, out);
        return true;
    }
    // One piece holds 64 KB. A caller that passes the same vector for the next cell spares a new
    // allocation.
    scratch.resize(64 * 1024);
    return readInPieces(
        c,
        [&](char *buf, SQLLEN cap, SQLLEN *ind) {
            const SQLRETURN rc = api().SQLGetData(st, col, c.cType, buf, cap, ind);
            // SQL_NO_DATA is no error here; it is handed on because it ends the loop in
            // readInPieces.
            if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
                throw diagError(st);
            return rc;
        },
        out, scratch);
}

bool readInPieces(const Column &c, const std::function<SQLRETURN(char *, SQLLEN, SQLLEN *)> &getData, std::string &out,
                  std::vector<char> &scratch)
{
    out.clear();
    const bool wide = c.cType == SQL_C_WCHAR;
    const SQLLEN term = wide ? SQLLEN(sizeof(SQLWCHAR)) : c.cType == SQL_C_CHAR ? 1 : 0;
    const SQLLEN room = SQLLEN(scratch.size()) - term; // bytes of a piece, less the terminator
    std::u16string utf16;                              // pieces joined first, so a pair split between two stays whole
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = getData(scratch.data(), SQLLEN(scratch.size()), &ind);
        // Ends the value with what has been gathered; on the first call that is an empty text, not
        // Null.
        if (rc == SQL_NO_DATA)
            break;
        if (ind == SQL_NULL_DATA)
            return false;
        // SQL_SUCCESS_WITH_INFO may also carry an unrelated warning, so the length must confirm
        // that data is left. With 100000 bytes of narrow text and a 65536-byte buffer, the first
        // call reports 100000 and yields 65535; the second reports the remaining 34465 and ends
        // the loop.
        const bool more = rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind > room);
        // The last piece: its length, never more than the buffer holds.
        SQLLEN got = more ? room : std::clamp<SQLLEN>(ind, 0, room);
        if (!more && ind < 0) {
            // Complete, of no given length: text ends at its terminator;
            // bytes cannot be told from the rest of the buffer.
            if (term == 0)
                throw DbError(QStringLiteral("The driver gave no length for the column's data."));
            got = 0;
            // Steps by whole characters, so the zero byte inside a UTF-16 "A" (41 00) does not end
            // the text; both bytes of a unit must be zero.
            while (got + term <= room &&
                   !std::all_of(scratch.data() + got, scratch.data() + got + term, [](char b) { return b == 0; }))
                got += term;
        }
        // Narrow text and bytes need no joining buffer: a UTF-8 sequence split between two pieces
        // is whole again once they are appended.
        if (wide)
            utf16.append(reinterpret_cast<const char16_t *>(scratch.data()), size_t(got) / sizeof(SQLWCHAR));
        else
            out.append(scratch.data(), size_t(got));
        if (!more)
            break;
    }
    if (wide)
        appendUtf8(utf16.data(), utf16.size(), out);
    // Trimmed after the last piece, when the whole fraction is there, so the result matches that
    // of formatCell.
    if (c.kind == Kind::TimeText)
        trimFraction(out);
    return true;
}

} // namespace nv::odbc
