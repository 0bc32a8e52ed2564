#pragma once

#include "db/OdbcApi.h"

#include <functional>
#include <string>
#include <vector>

namespace nv::odbc {

/// How a result column is read and turned into a cell's text.
enum class Kind { Integer, Double, Float, Date, Time, TimeText, Stamp, Binary, Bytes, Text };

struct Column {
    Kind kind = Kind::Text;
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLLEN width = 0;    // bytes of one bound cell
    bool bounded = true; // can be bound with a buffer of `width`
    std::vector<char> buf;
    std::vector<SQLLEN> ind;
};

/// SQL Server's time(n) (SQL_SS_TIME2 of its drivers and FreeTDS).
constexpr SQLSMALLINT SqlServerTime2 = -154;

/// Columns bound with a buffer hold at most this many characters.
constexpr SQLULEN MaxBoundChars = 4000;

/// UTF-16 to UTF-8, appended; unpaired surrogates become U+FFFD as in Qt.
void appendUtf8(const char16_t *s, size_t n, std::string &out);
/// A time's text without the trailing zeros of its fraction ("10:30:15.1230000"
/// gives "10:30:15.123", "10:30:00.0000000" gives "10:30:00").
void trimFraction(std::string &time);
/// How to read a column of the given SQL type and size. utf8Bytes: the
/// driver hands this column's character data as UTF-8 bytes when asked for
/// binary data. utf8Chars: the driver hands character data as UTF-8 when
/// asked for SQL_C_CHAR (FreeTDS with ClientCharset=UTF-8), so text of a
/// bounded column is read so, without a conversion to UTF-16 and back.
Column planColumn(SQLSMALLINT sqlType, SQLULEN size, bool utf8Bytes, bool utf8Chars = false);
/// A bound cell's value did not fit its buffer.
bool truncated(const Column &c, SQLLEN ind);
/// One cell's text from a fixed-size value or from text or bytes of known length.
void formatCell(const Column &c, const char *p, SQLLEN ind, std::string &out);
/// Reads column `col` (1-based) of the current row with SQLGetData, in
/// pieces for long values. False for Null.
bool getCell(SQLHSTMT st, SQLUSMALLINT col, const Column &c, std::string &out, std::vector<char> &scratch);
/// Reads a text or binary cell in pieces of scratch's size, each from one
/// call of getData(buffer, its size, &length) as SQLGetData makes them, until
/// the driver says the value is complete or gives SQL_NO_DATA. A length
/// beyond the buffer is cut to what it holds. False for Null.
/// \throws DbError when a piece's length is not known and the data has no terminator
bool readInPieces(const Column &c, const std::function<SQLRETURN(char *, SQLLEN, SQLLEN *)> &getData, std::string &out,
                  std::vector<char> &scratch);

} // namespace nv::odbc
