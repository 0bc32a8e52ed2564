// ODBC cells: a column of any SQL type and size is planned as the reader
// plans it, and then given bytes and lengths as a driver may hand them: in
// the bound buffer (SQL_NULL_DATA, SQL_NO_TOTAL, a length beyond the buffer,
// odd byte counts for wide text, invalid UTF-16 or UTF-8) and in the pieces
// SQLGetData gives for a long value, from an honest driver or one whose
// lengths say anything. Nothing is read beyond a buffer (the buffers are as
// large as the reader asked for, so that a read past one is caught); Null
// stays Null and nothing else becomes Null; a value of a length the buffer
// holds reads as exactly those bytes (wide text as their UTF-8, U+FFFD for a
// lone surrogate),
// one longer is read again whole; the pieces of an honest driver join to the
// whole value; numbers and dates read as their decimal and ISO text.
#include "FuzzSupport.h"

#include "db/DbError.h"
#include "db/OdbcCells.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

using namespace nv;
using namespace nv::odbc;
using namespace nv::fuzz;

namespace {

const SQLSMALLINT SqlTypes[] = {SQL_CHAR,
                                SQL_VARCHAR,
                                SQL_LONGVARCHAR,
                                SQL_WCHAR,
                                SQL_WVARCHAR,
                                SQL_WLONGVARCHAR,
                                SQL_NUMERIC,
                                SQL_DECIMAL,
                                SQL_INTEGER,
                                SQL_SMALLINT,
                                SQL_FLOAT,
                                SQL_REAL,
                                SQL_DOUBLE,
                                SQL_BIT,
                                SQL_TINYINT,
                                SQL_BIGINT,
                                SQL_BINARY,
                                SQL_VARBINARY,
                                SQL_LONGVARBINARY,
                                SQL_TYPE_DATE,
                                SQL_TYPE_TIME,
                                SQL_TYPE_TIMESTAMP,
                                SQL_DATE,
                                SQL_TIME,
                                SQL_TIMESTAMP,
                                SQL_GUID,
                                -150 /* sql_variant */,
                                0,
                                12345};

SQLLEN terminatorOf(const Column &c)
{
    return c.cType == SQL_C_WCHAR ? SQLLEN(sizeof(SQLWCHAR)) : c.cType == SQL_C_CHAR ? 1 : 0;
}

bool variable(const Column &c)
{
    return c.kind == Kind::Text || c.kind == Kind::Binary || c.kind == Kind::Bytes || c.kind == Kind::TimeText;
}

/// What a cell of these bytes reads as: wide text in UTF-8, with U+FFFD for
/// a surrogate not in a pair (an odd last byte is no character); a time of
/// day's text without trailing zeros; anything else byte for byte.
std::string expected(const Column &c, const char *p, size_t n)
{
    if (c.kind == Kind::TimeText) {
        // A time of day as the driver's text, without the fraction's
        // trailing zeros (and without a fraction of zeros only).
        std::string t(p, n);
        if (const size_t dot = t.find('.'); dot != std::string::npos) {
            while (t.size() > dot + 1 && t.back() == '0')
                t.pop_back();
            if (t.size() == dot + 1)
                t.pop_back();
        }
        return t;
    }
    if (c.kind != Kind::Text)
        return std::string(p, n);
    std::u16string units(n / 2, u'\0');
    std::memcpy(units.data(), p, units.size() * 2);
    QString s;
    for (size_t i = 0; i < units.size(); ++i) {
        const QChar u(units[i]);
        if (u.isHighSurrogate() && i + 1 < units.size() && QChar(units[i + 1]).isLowSurrogate()) {
            s += u;
            s += QChar(units[++i]);
        } else {
            s += u.isSurrogate() ? QChar(QChar::ReplacementCharacter) : u;
        }
    }
    return s.toUtf8().toStdString();
}

/// Lengths a driver may put into a length/indicator buffer.
SQLLEN someLength(FuzzedDataProvider &in, SQLLEN width, SQLLEN whole)
{
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0:
        return SQL_NULL_DATA;
    case 1:
        return SQL_NO_TOTAL;
    case 2:
        return in.PickValueInArray({SQLLEN(-2), SQLLEN(-3), SQLLEN(-5), SQLLEN(-6), SQLLEN(-100)});
    case 3:
        return width + in.ConsumeIntegralInRange<SQLLEN>(0, 5);
    case 4:
        return std::numeric_limits<SQLLEN>::max() - in.ConsumeIntegralInRange<SQLLEN>(0, 3);
    case 5:
        return std::numeric_limits<SQLLEN>::min() + in.ConsumeIntegralInRange<SQLLEN>(0, 3);
    default:
        return std::min<SQLLEN>(whole, in.ConsumeIntegralInRange<SQLLEN>(0, std::max<SQLLEN>(width, 0) + 8));
    }
}

void checkFixed(const Column &c, const std::vector<char> &buf, const std::string &out)
{
    switch (c.kind) {
    case Kind::Integer: {
        SQLBIGINT v;
        std::memcpy(&v, buf.data(), sizeof v);
        FUZZ_CHECK(out == std::to_string(v), "integer %lld reads as %s", (long long)v, out.c_str());
        break;
    }
    case Kind::Date: {
        DATE_STRUCT d;
        std::memcpy(&d, buf.data(), sizeof d);
        if (d.year >= 0 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31) {
            char want[16];
            std::snprintf(want, sizeof want, "%04d-%02u-%02u", d.year, d.month, d.day);
            FUZZ_CHECK(out == want, "date %s reads as %s", want, out.c_str());
        }
        break;
    }
    case Kind::Time: {
        TIME_STRUCT t;
        std::memcpy(&t, buf.data(), sizeof t);
        if (t.hour < 24 && t.minute < 60 && t.second < 62) {
            char want[16];
            std::snprintf(want, sizeof want, "%02u:%02u:%02u", t.hour, t.minute, t.second);
            FUZZ_CHECK(out == want, "time %s reads as %s", want, out.c_str());
        }
        break;
    }
    case Kind::Stamp: {
        TIMESTAMP_STRUCT t;
        std::memcpy(&t, buf.data(), sizeof t);
        if (t.year >= 0 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
            t.hour < 24 && t.minute < 60 && t.second < 62 && t.fraction < 1000000000u) {
            char want[40];
            int n = std::snprintf(want, sizeof want, "%04d-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour,
                                  t.minute, t.second);
            if (t.fraction) {
                // Milliseconds as three digits, a finer fraction in as many as it needs.
                char digits[10];
                std::snprintf(digits, sizeof digits, "%09u", unsigned(t.fraction));
                int keep = 9;
                while (keep > 3 && digits[keep - 1] == '0')
                    --keep;
                std::snprintf(want + n, sizeof want - size_t(n), ".%.*s", keep, digits);
            }
            FUZZ_CHECK(out == want, "stamp %s reads as %s", want, out.c_str());
        }
        break;
    }
    default:
        break;
    }
}

/// A bound buffer as the block fetch reads it.
void checkBound(FuzzedDataProvider &in, const Column &c, const std::string &value)
{
    if (!c.bounded || c.width <= 0)
        return;
    std::vector<char> buf(size_t(c.width)); // exactly the width the reader binds
    std::memcpy(buf.data(), value.data(), std::min(value.size(), buf.size()));
    const SQLLEN ind = someLength(in, c.width, SQLLEN(value.size()));
    if (ind == SQL_NULL_DATA)
        return; // the fetch appends a Null without looking further
    std::string out = "stale";
    if (truncated(c, ind)) {
        FUZZ_CHECK(variable(c) || ind < 0, "fixed-size value of length %lld taken as cut off", (long long)ind);
        return; // read again whole with SQLGetData
    }
    if (variable(c))
        FUZZ_CHECK(ind >= 0 && ind <= c.width - terminatorOf(c), "length %lld of a %lld-byte buffer taken as whole",
                   (long long)ind, (long long)c.width);
    formatCell(c, buf.data(), ind, out);
    if (variable(c))
        FUZZ_CHECK(out == expected(c, buf.data(), size_t(ind)), "%lld bytes %s read as %s", (long long)ind,
                   show(QByteArray(buf.data(), qsizetype(ind))).c_str(), show(QByteArray::fromStdString(out)).c_str());
    else
        checkFixed(c, buf, out);
}

/// The pieces of a long value as SQLGetData gives them.
void checkPieces(FuzzedDataProvider &in, const Column &c, const std::string &value)
{
    if (!variable(c))
        return;
    const SQLLEN term = terminatorOf(c);
    const bool wide = c.cType == SQL_C_WCHAR;
    // A small buffer, so that values come in several pieces.
    size_t cap = size_t(term) + in.ConsumeIntegralInRange<size_t>(1, 64);
    if (wide)
        cap += cap % 2;
    const bool honest = in.ConsumeBool();
    const bool null = in.ConsumeIntegralInRange(0, 7) == 0;
    const bool noTotal = in.ConsumeBool();
    std::vector<SQLLEN> lies;
    for (int k = in.ConsumeIntegralInRange(0, 6); k > 0; --k)
        lies.push_back(someLength(in, SQLLEN(cap), SQLLEN(value.size())));

    size_t at = 0, calls = 0;
    auto driver = [&](char *buf, SQLLEN size, SQLLEN *ind) -> SQLRETURN {
        FUZZ_CHECK(size_t(size) == cap, "buffer of %lld bytes given, %zu made", (long long)size, cap);
        ++calls;
        if (null) {
            *ind = SQL_NULL_DATA;
            return SQL_SUCCESS;
        }
        if (at >= value.size() && calls > 1)
            return SQL_NO_DATA;
        const size_t room = cap - size_t(term);
        const size_t unit = wide ? 2 : 1;
        const size_t left = value.size() - at;
        const size_t n = std::min(left, room / unit * unit);
        std::memcpy(buf, value.data() + at, n);
        std::memset(buf + n, 0, size_t(term));
        at += n;
        const bool cut = n < left;
        if (honest || lies.empty()) {
            *ind = cut && noTotal ? SQL_NO_TOTAL : SQLLEN(left);
        } else {
            *ind = lies[(calls - 1) % lies.size()];
            if (calls > lies.size() + 8)
                return SQL_NO_DATA;
        }
        return cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    };
    std::vector<char> scratch(cap);
    std::string out = "stale";
    bool got = false;
    try {
        got = readInPieces(c, driver, out, scratch);
    } catch (const DbError &) {
        FUZZ_CHECK(!honest && !lies.empty() && term == 0, "an honest driver's value refused");
        return;
    }
    if (null) {
        FUZZ_CHECK(!got, "Null read as a value");
        return;
    }
    if (honest || lies.empty()) {
        FUZZ_CHECK(got, "a value read as Null");
        const size_t whole = wide ? value.size() / 2 * 2 : value.size();
        FUZZ_CHECK(out == expected(c, value.data(), whole), "pieces of %zu bytes in a %zu-byte buffer join to %s",
                   value.size(), cap, show(QByteArray::fromStdString(out)).c_str());
    } else if (got && !wide) {
        // Whatever the lengths say, no piece is more than the buffer.
        FUZZ_CHECK(out.size() <= calls * (cap - size_t(term)), "%zu bytes read in %zu pieces of a %zu-byte buffer",
                   out.size(), calls, cap);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const SQLSMALLINT type = in.PickValueInArray(SqlTypes);
    const SQLULEN colSize =
        in.ConsumeBool() ? in.ConsumeIntegralInRange<SQLULEN>(0, 80) : in.ConsumeIntegral<SQLULEN>();
    const bool utf8Bytes = in.ConsumeBool();
    const Column c = planColumn(type, colSize, utf8Bytes);
    FUZZ_CHECK(!c.bounded || c.width > terminatorOf(c) || !variable(c), "bound %lld bytes for a cell",
               (long long)c.width);
    FUZZ_CHECK(c.width >= 0 && c.width <= SQLLEN((MaxBoundChars * 3 + 1) * sizeof(SQLWCHAR)), "width %lld",
               (long long)c.width);
    const bool pieces = in.ConsumeBool();
    std::string value = in.ConsumeRandomLengthString(512);
    if (!variable(c))
        value.resize(std::max<size_t>(value.size(), size_t(c.width)), '\0');
    if (pieces)
        checkPieces(in, c, value);
    else
        checkBound(in, c, value);
    return 0;
}
