/*
 * Maps type names and ODBC type numbers to the ado-style codes the program works with, converts
 * cell values between text and QVariant by those codes, and reads SQL text just far enough to
 * classify it. Values go out of a table through typedValue and cellText and come back for writing
 * through bindableValue. The SQL half rests on tokenize: parseSimpleSelect walks its tokens to
 * find a lone base table, while secondStatementAt and isSingleReadingSelect look for further or
 * changing statements. No state is kept between calls beyond constant tables and compiled
 * patterns.
 */
#include "db/DbTypes.h"

#include "db/DbError.h"
#include "db/ResultSet.h"
#include "text/TextScan.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// Reduces a declaration to its bare name, looks that up in the table, and only then falls back to
// substring rules. "[decimal](18, 2)" is cut at the parenthesis to "[decimal]", loses its brackets
// and is found as "decimal".
int typeCodeFromDeclared(const QString &declared)
{
    QString t = declared.trimmed().toLower();
    const qsizetype paren = t.indexOf(u'(');
    if (paren >= 0)
        t = t.left(paren).trimmed();
    // The size has to go first: the brackets enclose only the name, so "[nvarchar](50)" becomes
    // "[nvarchar]" and then "nvarchar".
    t.remove(u'[').remove(u']');
    // A column may be declared without a type in SQLite; it is treated as text.
    if (t.isEmpty())
        return adVarWChar;
    struct Entry {
        const char *name;
        int code;
    };
    static const Entry exact[] = {
        {"int", adInteger},
        {"integer", adInteger},
        {"int4", adInteger},
        {"mediumint", adInteger},
        {"smallint", adSmallInt},
        {"int2", adSmallInt},
        {"tinyint", adTinyInt},
        {"bigint", adBigInt},
        {"int8", adBigInt},
        {"bit", adBoolean},
        {"boolean", adBoolean},
        {"bool", adBoolean},
        {"float", adDouble},
        {"double", adDouble},
        {"double precision", adDouble},
        {"real", adSingle},
        {"float4", adSingle},
        {"float8", adDouble},
        {"money", adCurrency},
        {"smallmoney", adCurrency},
        {"decimal", adNumeric},
        {"numeric", adNumeric},
        {"datetime", adDBTimeStamp},
        {"smalldatetime", adDBTimeStamp},
        {"datetime2", adDBTimeStamp},
        {"timestamp", adDBTimeStamp},
        {"date", adDBDate},
        {"time", adDBTime},
        {"char", adChar},
        {"character", adChar},
        {"nchar", adWChar},
        {"varchar", adVarChar},
        {"character varying", adVarChar},
        {"nvarchar", adVarWChar},
        {"text", adLongVarChar},
        {"ntext", adLongVarWChar},
        {"memo", adLongVarWChar},
        {"longtext", adLongVarWChar},
        {"binary", adBinary},
        {"varbinary", adVarBinary},
        {"image", adLongVarBinary},
        {"blob", adLongVarBinary},
        {"uniqueidentifier", adGUID},
        {"guid", adGUID},
        {"currency", adCurrency},
        {"counter", adInteger},
        {"autoincrement", adInteger},
        {"long", adInteger},
        {"short", adSmallInt},
        {"byte", adTinyInt},
        {"single", adSingle},
        {"yesno", adBoolean},
        {"sysname", adVarWChar},
    };
    // The exact names must be tried before the substring rules, since "bigint", "tinyint" and
    // "smallint" all contain "int" and would otherwise lose their own codes.
    for (const Entry &e : exact)
        if (t == QLatin1String(e.name))
            return e.code;
    // SQLite's affinity rules for everything else.
    if (t.contains(u"int"))
        return adInteger;
    // The order of these tests decides names that match several of them. "floating point" has
    // already become an integer above, because "point" contains "int".
    if (t.contains(u"char") || t.contains(u"clob") || t.contains(u"text"))
        return adVarWChar;
    if (t.contains(u"blob"))
        return adLongVarBinary;
    if (t.contains(u"real") || t.contains(u"floa") || t.contains(u"doub"))
        return adDouble;
    // Whatever is left, such as "json", is handled as text, so typedValue returns its values as
    // plain strings.
    return adVarWChar;
}

// Takes the type number as the driver reports it. Numbers without a case of their own, including
// other driver-specific ones, are treated as text, which can hold the value whatever its form.
int typeCodeFromOdbc(int t)
{
    switch (t) {
    case 1:
        return adChar; // SQL_CHAR
    case 12:
        return adVarChar; // SQL_VARCHAR
    case -1:
        return adLongVarChar; // SQL_LONGVARCHAR
    case -8:
        return adWChar; // SQL_WCHAR
    case -9:
        return adVarWChar; // SQL_WVARCHAR
    case -10:
        return adLongVarWChar; // SQL_WLONGVARCHAR
    case 2:
    case 3:
        return adNumeric; // SQL_NUMERIC, SQL_DECIMAL
    case 4:
        return adInteger;
    case 5:
        return adSmallInt;
    case 7:
        return adSingle; // SQL_REAL
    case 6:
    case 8:
        return adDouble; // SQL_FLOAT, SQL_DOUBLE
    case -7:
        return adBoolean; // SQL_BIT
    case -6:
        return adTinyInt;
    case -5:
        return adBigInt;
    case -2:
        return adBinary;
    case -3:
        return adVarBinary;
    case -4:
        return adLongVarBinary;
    // Dates, times and timestamps each have two numbers, the older ODBC 2 one (9, 10, 11) and the
    // ODBC 3 one (91, 92, 93); a driver may report either.
    case 9:
    case 91:
        return adDBDate;
    case 10:
    case 92:
    case -154:
        return adDBTime; // -154: SQL Server's time(n)
    case 11:
    case 93:
        return adDBTimeStamp;
    case -11:
        return adGUID;
    default:
        return adVarWChar;
    }
}

// A GUID counts as text here, so bindableValue binds it as its string form and an empty string for
// it is not turned into null.
bool isTextType(int c)
{
    return c == adChar || c == adWChar || c == adVarChar || c == adVarWChar || c == adLongVarChar ||
           c == adLongVarWChar || c == adGUID;
}

bool isBinaryType(int c)
{
    return c == adBinary || c == adVarBinary || c == adLongVarBinary;
}

// Sorts codes into number, date or text. A boolean counts as a number, while a time of day without
// a date (adDBTime) and binary data fall to Text.
DataKind dataKindOfCode(int c)
{
    switch (c) {
    case adSmallInt:
    case adInteger:
    case adSingle:
    case adDouble:
    case adCurrency:
    case adBoolean:
    case adTinyInt:
    case adBigInt:
    case adNumeric:
    case 14: // adDecimal
    case 16:
    case 18:
    case 19:
    case 21:  // unsigned integers
    case 139: // adVarNumeric
        return DataKind::Number;
    case adDate:
    case adDBDate:
    case adDBTimeStamp:
        return DataKind::Date;
    default:
        return DataKind::Text;
    }
}

// Accepts either a type name, with or without size and brackets, or a type code written in digits.
// A name found in neither list is Text, and so is "time", in line with adDBTime in dataKindOfCode.
DataKind dataKindOfTypeText(const QString &typeText)
{
    QString t = typeText.trimmed().toLower();
    const qsizetype paren = t.indexOf(u'(');
    if (paren >= 0)
        t = t.left(paren);
    t.remove(u'[').remove(u']');
    t = t.trimmed();
    // Text made of digits only is a type code: "139" goes to dataKindOfCode and gives Number. A
    // number too large for int makes toInt return 0, which ends as Text.
    if (!t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; }))
        return dataKindOfCode(t.toInt());
    static const QStringList numbers = {"int",  "bigint",  "smallint", "tinyint", "bit",       "float",
                                        "real", "decimal", "numeric",  "money",   "smallmoney"};
    // "timestamp" is SQL Server's row version (binary), not a point in time.
    static const QStringList dates = {"datetime", "smalldatetime", "date", "datetime2"};
    if (numbers.contains(t))
        return DataKind::Number;
    if (dates.contains(t))
        return DataKind::Date;
    return DataKind::Text;
}

namespace {

// Rewrites to_chars' shortest scientific form ("1.5e-01") in plain digits
// where the exponent is small. In fixed buffers: a loaded table's every
// floating point cell comes here.
template <typename T> size_t shortestText(T v, char *out)
{
    // The longest result for a double has a sign, 17 digits, a point and an exponent such as
    // "e-308", 24 characters in all, so the conversion cannot run out of room and its error code
    // is not looked at.
    char sci[40];
    const auto res = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    const size_t n = size_t(res.ptr - sci);
    const char *e = static_cast<const char *>(std::memchr(sci, 'e', n));
    if (!e) { // inf, nan
        std::memcpy(out, sci, n);
        return n;
    }
    // Reads the exponent by hand; to_chars writes its sign and at least two digits, so "1.5e-01"
    // gives -1.
    const char *p = e + 1;
    const bool negativeExp = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int exp = 0;
    for (; p < res.ptr; ++p)
        exp = exp * 10 + (*p - '0');
    if (negativeExp)
        exp = -exp;
    // Outside this range the scientific text is kept, so 1e15 comes out as sixteen plain digits
    // but 1e16 as "1e+16". The limits also bound the length: the longest plain form, with exponent
    // -5, is a sign, "0.", four zeros and 17 digits, again 24 characters.
    if (exp < -5 || exp > 15) {
        std::memcpy(out, sci, n);
        return n;
    }
    const bool negative = sci[0] == '-';
    // Collects the significant digits without sign and point; the exponent alone then says where
    // the point goes. "2.99624e+04" gives "299624" and 4.
    char digits[40];
    size_t count = 0;
    for (const char *q = sci + (negative ? 1 : 0); q < e; ++q)
        if (*q != '.')
            digits[count++] = *q;
    size_t len = 0;
    if (negative)
        out[len++] = '-';
    // For 0.0025 the digits are "25" and the exponent -3, so two zeros follow the point before the
    // digits.
    if (exp < 0) {
        out[len++] = '0';
        out[len++] = '.';
        for (int k = 0; k < -exp - 1; ++k)
            out[len++] = '0';
        std::memcpy(out + len, digits, count);
        len += count;
    } else if (size_t(exp) + 1 >= count) {
        // No digit lies behind the point, so none is written: "1.2e+03" has the digits "12" and
        // needs four places, which adds two zeros and gives "1200". Zero itself passes here as the
        // single digit "0".
        std::memcpy(out + len, digits, count);
        len += count;
        for (size_t k = count; k < size_t(exp) + 1; ++k)
            out[len++] = '0';
    } else {
        // The point falls inside the digits: "299624" with exponent 4 has five whole digits and
        // becomes "29962.4".
        const size_t whole = size_t(exp) + 1;
        std::memcpy(out + len, digits, whole);
        len += whole;
        out[len++] = '.';
        std::memcpy(out + len, digits + whole, count - whole);
        len += count - whole;
    }
    return len;
}

} // namespace

// Writes the shortest text that reads back as the same double and returns its length. No
// terminating zero is written, so the caller must use the length, and out must have room for the
// 24 characters a double can take.
size_t appendShortest(double v, char *out)
{
    return shortestText(v, out);
}
// A float needs its own overload: 0.1f gives "0.1" here, but widened to double first it would give
// "0.10000000149011612".
size_t appendShortest(float v, char *out)
{
    return shortestText(v, out);
}

// Upper-cases the digits before the prefix is joined on, so the "x" stays small. An empty value
// gives "0x", which bytesFromText reads back as an empty array.
QString binaryText(QByteArrayView bytes)
{
    return QStringLiteral("0x") + QString::fromLatin1(QByteArray(bytes.data(), bytes.size()).toHex().toUpper());
}

// Shortens a long value for showing. The shortened form is not a value any more: its tail holds
// characters that are not hex digits, so bytesFromText refuses it instead of storing the truncated
// bytes.
QString binaryDisplayText(QByteArrayView bytes)
{
    if (bytes.size() <= DisplayedBytes)
        return binaryText(bytes);
    return binaryText(bytes.first(DisplayedBytes)) + QStringLiteral("…（共 %1 字节）").arg(bytes.size());
}

// The inverse of binaryText; blanks around the text are allowed. The digits are checked here one
// by one because QByteArray::fromHex skips characters it does not know, so "0x1G" would pass as
// other data.
QByteArray bytesFromText(const QString &text)
{
    const QString t = text.trimmed();
    const QString digits = t.mid(2);
    bool hex = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && digits.size() % 2 == 0;
    // A character beyond ASCII is replaced by 'g', which is no hex digit, because isxdigit is only
    // defined for values an unsigned char can hold.
    for (qsizetype i = 0; hex && i < digits.size(); ++i)
        hex = isxdigit(digits[i].unicode() < 128 ? char(digits[i].unicode()) : 'g') != 0;
    if (!hex)
        throw DbError(QStringLiteral("“%1”不是二进制数据：请写成 0x 加偶数个十六进制数字，如 0x01FF。")
                          .arg(t.size() > 40 ? t.left(40) + QStringLiteral("…") : t));
    return QByteArray::fromHex(digits.toLatin1());
}

namespace {

// Tries each format against the whole text, from the most to the least detailed; a bare date
// yields midnight. An invalid QDateTime means that none matched.
QDateTime parseDateTime(const QString &s)
{
    for (const char *f : {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss.zzz",
                          "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd"}) {
        QDateTime d = QDateTime::fromString(s, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    // Fractions longer than milliseconds.
    const qsizetype dot = s.indexOf(u'.');
    // Cuts the fraction to three digits and tries again: "12:30:45.1234567" behind a date is read
    // as ".123", truncated and not rounded. After the cut exactly four characters remain from the
    // point on, so the recursion goes one level deep.
    if (dot > 0 && s.size() - dot > 4)
        return parseDateTime(s.left(dot + 4));
    return {};
}

bool isIntegerType(int c)
{
    return c == adSmallInt || c == adInteger || c == adTinyInt || c == adBigInt;
}

/// A whole number as typed: an optional sign and decimal digits.
bool isWholeNumber(QByteArrayView t)
{
    // An empty text or a sign alone leaves nothing to check and is not a number.
    qsizetype i = !t.isEmpty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (i == t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9')
            return false;
    return true;
}

} // namespace

// Turns a cell's text into the value type that fits its code. Text that does not parse is returned
// as a string rather than dropped, so a caller that needs the real type must check it, as
// finerThanMilliseconds does. Currency and numeric have no case and stay strings, which keeps
// every digit.
QVariant typedValue(int code, QByteArrayView utf8)
{
    // Binary cells hold the raw bytes, not the 0x form, and must not pass through the UTF-8
    // decoding below.
    if (isBinaryType(code))
        return QByteArray(utf8.data(), utf8.size());
    const QString s = QString::fromUtf8(utf8);
    bool ok = false;
    switch (code) {
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adBigInt: {
        const qlonglong v = s.toLongLong(&ok);
        // 3000000000 in an adInteger column is above 2147483647 and is returned as a 64-bit value.
        // Text beyond 64 bits fails to parse and comes back as a string.
        if (ok) {
            // Every integer keeps its 64 bits; int where it fits, as the columns' own type.
            const bool fitsInt = v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
            return code == adBigInt || !fitsInt ? QVariant(v) : QVariant(int(v));
        }
        break;
    }
    case adSingle:
    case adDouble: {
        const double v = s.toDouble(&ok);
        if (ok)
            return v;
        break;
    }
    case adBoolean:
        // Only these spellings count as a boolean; a cell holding "2", for instance, stays the
        // string "2".
        if (s == u"1" || s.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (s == u"0" || s.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
        break;
    case adDBTimeStamp:
    case adDate: {
        const QDateTime d = parseDateTime(s);
        if (d.isValid())
            return d;
        break;
    }
    case adDBDate: {
        // Only the first ten characters are read, so a date column whose text carries a time,
        // "2024-05-01 00:00:00", still gives its date.
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        if (d.isValid())
            return d;
        break;
    }
    case adDBTime: {
        // The first try keeps exactly given milliseconds. A longer fraction does not match it, and
        // the second try then reads only "hh:mm:ss".
        QTime t = QTime::fromString(s, QStringLiteral("hh:mm:ss.zzz"));
        if (!t.isValid())
            t = QTime::fromString(s.left(8), QStringLiteral("hh:mm:ss"));
        if (t.isValid())
            return t;
        break;
    }
    default:
        break;
    }
    return s;
}

// Counts the digits behind the seconds, 7 for "12:30:45.1234567". The colon in the pattern keeps a
// decimal such as "29962.40" from counting.
int fractionDigits(const QString &text)
{
    static const QRegularExpression fraction(QStringLiteral("\\d:\\d\\d\\.(\\d+)"));
    const QRegularExpressionMatch m = fraction.match(text);
    return m.hasMatch() ? int(m.capturedLength(1)) : 0;
}

// QDateTime and QTime stop at milliseconds, so a finer fraction is carried as text. Returns the
// normalised text, or an empty string when the code is no time type, the fraction does not have
// four to nine digits, or the rest does not parse.
QString finerThanMilliseconds(int code, const QString &text)
{
    if (code != adDBTimeStamp && code != adDate && code != adDBTime)
        return {};
    static const QRegularExpression withFraction(QStringLiteral("^(.*\\d:\\d\\d)\\.(\\d{4,9})$"));
    const QRegularExpressionMatch m = withFraction.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    // Only the part before the point is converted, so its milliseconds are zero and cellText adds
    // no fraction of its own. "2024-05-01T12:30:45.1234500" becomes "2024-05-01 12:30:45" and gets
    // ".12345" appended.
    const QVariant whole = typedValue(code, m.captured(1).toUtf8());
    if (whole.typeId() != QMetaType::QDateTime && whole.typeId() != QMetaType::QTime)
        return {};
    QString digits = m.captured(2);
    // Trailing zeros say nothing about the value; a fraction of zeros only disappears together
    // with its point.
    while (digits.endsWith(u'0'))
        digits.chop(1);
    const QString out = QString::fromUtf8(cellText(whole));
    return digits.isEmpty() ? out : out + u'.' + digits;
}

// Writes a value in the form typedValue can read again. An invalid or null value gives empty text,
// the same as an empty string, so a caller that must tell them apart has to test for null first.
QByteArray cellText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        // The fraction is written only when there is one, so whole seconds have a single form.
        const QDateTime d = v.toDateTime();
        return d
            .toString(d.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                      : QStringLiteral("yyyy-MM-dd hh:mm:ss"))
            .toUtf8();
    }
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        return t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss")).toUtf8();
    }
    case QMetaType::QByteArray:
        return v.toByteArray();
    case QMetaType::Bool:
        // Qt's own text for a bool would be "true" or "false"; the tables' cells use the digits.
        return v.toBool() ? "1" : "0";
    default:
        return v.toString().toUtf8();
    }
}

// Prepares a value for binding to a column of the given code. Nulls get a type, text columns get
// strings, binary columns get bytes, and text meant for other columns is parsed. Throws DbError
// for malformed binary text and for whole numbers outside 64 bits.
QVariant bindableValue(int code, const QVariant &v)
{
    // A QVariant built from a type alone is null but still carries the type, so the binding can
    // tell what kind of null it is. Currency and numeric nulls are typed as double although their
    // values are bound as text.
    auto typedNull = [code]() -> QVariant {
        switch (code) {
        case adSmallInt:
        case adInteger:
        case adTinyInt:
            return QVariant(QMetaType::fromType<int>());
        case adBigInt:
            return QVariant(QMetaType::fromType<qlonglong>());
        case adSingle:
        case adDouble:
        case adCurrency:
        case adNumeric:
            return QVariant(QMetaType::fromType<double>());
        case adBoolean:
            return QVariant(QMetaType::fromType<bool>());
        case adDBTimeStamp:
        case adDate:
            return QVariant(QMetaType::fromType<QDateTime>());
        case adDBDate:
            return QVariant(QMetaType::fromType<QDate>());
        case adDBTime:
            return QVariant(QMetaType::fromType<QTime>());
        default:
            if (isBinaryType(code))
                return QVariant(QMetaType::fromType<QByteArray>());
            return QVariant(QMetaType::fromType<QString>());
        }
    };
    if (!v.isValid() || v.isNull())
        return typedNull();
    // This comes before the test for empty text below, so an empty string in a text column stays
    // an empty string and does not become null.
    if (isTextType(code))
        return v.typeId() == QMetaType::QString ? v : QVariant(QString::fromUtf8(cellText(v)));
    // A string for a binary column has to be in the 0x form; an empty one is refused too, while
    // "0x" stands for an empty value.
    if (isBinaryType(code) && v.typeId() == QMetaType::QString)
        return bytesFromText(v.toString());
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QByteArray text = v.typeId() == QMetaType::QString ? v.toString().trimmed().toUtf8() : v.toByteArray();
        // An emptied cell of a number, date or boolean column means null. An empty byte array for
        // a binary column is a value and is kept.
        if (text.isEmpty() && !isBinaryType(code))
            return typedNull();
        if (code == adCurrency || code == adNumeric)
            return QString::fromUtf8(text); // exact digits
        // Catches what typedValue would let through as a string: "9223372036854775808" is one
        // above the largest 64-bit integer and throws. The narrower range of a smaller integer
        // column is not checked here.
        if (isIntegerType(code) && isWholeNumber(text)) {
            // Passed on, it would reach the table as some other number.
            bool fits = false;
            QString::fromUtf8(text).toLongLong(&fits);
            if (!fits)
                throw DbError(QStringLiteral("“%1”超出了整数的范围（%2 到 %3），不能写入整数列。")
                                  .arg(QString::fromUtf8(text))
                                  .arg(std::numeric_limits<qlonglong>::min())
                                  .arg(std::numeric_limits<qlonglong>::max()));
        }
        return typedValue(code, text);
    }
    // Values that already have a type of their own, such as a QDateTime or an int, are bound
    // unchanged.
    return v;
}

namespace {

// For names and literals the text is the content without its delimiters; the kind tells a quoted
// name from a bare word, so [from] is not mistaken for the keyword.
struct Token {
    enum Kind { Word, Quoted, String, Number, Punct, End } kind = End;
    QString text;
    qsizetype at = 0; // where it begins in the text
};

/// How a back end reads the characters that enclose names, literals and
/// comments. The default is SQLite's reading.
struct Reading {
    bool backQuotes = true;      // `name` (SQLite; an operator character in PostgreSQL)
    bool brackets = true;        // [name] (SQLite, SQL Server; a subscript in PostgreSQL)
    bool nestedComments = false; // /* /* */ */ closes once per opening (SQL Server, PostgreSQL)
    bool dollarQuotes = false;   // $tag$...$tag$ and E'\'' literals (PostgreSQL)
    bool splitNumbers = false;   // 1delete is 1 followed by delete (SQL Server)
};

// At i, a PostgreSQL dollar quote opens: "$$" or "$tag$" (a tag does not begin with a digit).
bool startsDollarQuote(const QString &s, qsizetype i)
{
    // A digit right behind the first "$" ends the scan at once, so a parameter like "$1" opens no
    // quote.
    qsizetype j = i + 1;
    while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_' || s[j].unicode() >= 0x80) &&
           !(j == i + 1 && s[j].isDigit()))
        ++j;
    return j < s.size() && s[j] == u'$';
}

// Splits the text in one pass, by the given reading. Blanks and comments yield no token, and an
// End token is appended even for empty text; the loops that walk the tokens and their look at the
// next one depend on it.
std::vector<Token> tokenize(const QString &s, const Reading &how = {})
{
    std::vector<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // A delimited name or string; one never closed is no name at all, only
    // its opening character (the rest of the text is inside it).
    auto enclosed = [&](Token::Kind kind, QChar close) -> Token {
        const qsizetype b = i;
        const QChar open = s[i];
        QString v = readEnclosed(s, i, close);
        // Compares the length consumed with that of a properly closed text: two delimiters, the
        // content, and one more for each doubled closing character. "a""b" takes six characters
        // for a content of three with one quote in it, 2 + 3 + 1. An unclosed one comes out one
        // short.
        if (i - b != 2 + v.size() + v.count(close))
            return {Token::Punct, QString(open)};
        return {kind, std::move(v)};
    };
    while (i < n) {
        const QChar c = s[i];
        const qsizetype start = i;
        const size_t before = out.size();
        if (c.isSpace()) {
            ++i;
        } else if (const qsizetype end = commentEnd(s, i, how.nestedComments); end != i) {
            i = end;
        } else if (c == u'[' && how.brackets) {
            out.push_back(enclosed(Token::Quoted, u']'));
        } else if (c == u'"' || (c == u'`' && how.backQuotes)) {
            out.push_back(enclosed(Token::Quoted, c));
        } else if (c == u'\'' && how.dollarQuotes && !out.empty() && out.back().kind == Token::Word &&
                   out.back().at + out.back().text.size() == i &&
                   out.back().text.compare(u"E", Qt::CaseInsensitive) == 0) {
            // E'...': a backslash escapes the next character, a quote among them.
            QString v;
            // The E has already been stored as a word, and only one that directly touches the
            // quote leads here. Without this branch E'a\';b' would seem to end at the escaped
            // quote, and the ";" behind it would look like a separator.
            for (++i; i < n; ++i) {
                if (s[i] == u'\\' && i + 1 < n) {
                    v += s[++i];
                } else if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        v += s[++i];
                        continue;
                    }
                    ++i;
                    break;
                } else {
                    v += s[i];
                }
            }
            // Replaces the stored E instead of adding a token, and keeps its position, as the
            // literal begins there.
            out.back() = {Token::String, v, out.back().at};
        } else if (c == u'\'') {
            out.push_back(enclosed(Token::String, u'\''));
        } else if (c == u'$' && how.dollarQuotes && startsDollarQuote(s, i)) {
            // The tag includes both dollar signs, and only the same tag closes the quote: "$a$ x
            // $b$ y $a$" is one literal holding " x $b$ y ". Without a closing tag the literal
            // takes the rest of the text.
            const qsizetype open = s.indexOf(u'$', i + 1) + 1;
            const QString tag = s.mid(i, open - i);
            const qsizetype close = s.indexOf(tag, open);
            out.push_back({Token::String, s.mid(open, (close < 0 ? n : close) - open)});
            i = close < 0 ? n : close + tag.size();
        } else if (c.isDigit() && how.splitNumbers) {
            while (i < n && (s[i].isDigit() || s[i] == u'.'))
                ++i;
            // An "e" belongs to the number only if digits follow, with or without a sign: "1e5" is
            // one number, but "1else" is 1 and the word "else".
            if (i + 1 < n && (s[i] == u'e' || s[i] == u'E') &&
                (s[i + 1].isDigit() || ((s[i + 1] == u'+' || s[i + 1] == u'-') && i + 2 < n && s[i + 2].isDigit()))) {
                i += 2;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            out.push_back({Token::Number, s.mid(start, i - start)});
        } else if (c.isDigit()) {
            const qsizetype b = i;
            // In this reading letters stay attached, so "1delete" is a single number token.
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'.'))
                ++i;
            out.push_back({Token::Number, s.mid(b, i - b)});
        } else if (c.isLetter() || c == u'_' || c == u'#' || c == u'@' || c.isHighSurrogate()) {
            // Surrogates are accepted because a letter beyond the BMP arrives as two halves,
            // neither of which counts as a letter alone.
            const qsizetype b = i;
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_' || s[i] == u'#' || s[i] == u'@' || s[i] == u'$' ||
                             s[i].isSurrogate()))
                ++i;
            out.push_back({Token::Word, s.mid(b, i - b)});
        } else {
            out.push_back({Token::Punct, QString(c)});
            ++i;
        }
        // Sets the position for whichever branch added a token. Blanks and comments add none, and
        // must not move the position of the token before them.
        if (out.size() > before)
            out.back().at = start;
    }
    out.push_back({Token::End, {}, n});
    return out;
}

/// The tokens of a text; reading past the last one gives the End token
/// again, so that a text cut short anywhere reads as ending there.
class Tokens {
public:
    explicit Tokens(std::vector<Token> t) : m_t(std::move(t)) {}
    // Needs at least one token, since size() - 1 would wrap around for none; the End token that
    // tokenize appends guarantees it.
    const Token &operator[](size_t i) const { return m_t[std::min(i, m_t.size() - 1)]; }

private:
    std::vector<Token> m_t;
};

// Compares bare words only, ignoring case; a quoted name or a literal with the same letters does
// not match.
bool isWord(const Token &t, const char *w)
{
    return t.kind == Token::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}
bool isPunct(const Token &t, char c)
{
    return t.kind == Token::Punct && t.text == QChar(QLatin1Char(c));
}
bool isName(const Token &t)
{
    return t.kind == Token::Word || t.kind == Token::Quoted;
}

// Words that cannot be an unquoted column or alias here. Without them "select a from t" would take
// "from" as the alias of a.
bool isReserved(const Token &t)
{
    for (const char *w :
         {"from",  "where", "order", "group", "having", "union", "join",  "on",     "as",        "select", "into",
          "inner", "left",  "right", "full",  "cross",  "outer", "limit", "except", "intersect", "for"})
        if (isWord(t, w))
            return true;
    return false;
}

} // namespace

namespace {

bool isAnyWord(const Token *t, std::initializer_list<const char *> words)
{
    if (!t)
        return false;
    for (const char *w : words)
        if (isWord(*t, w))
            return true;
    return false;
}

// Whether the word t, standing outside parentheses after the first word of a
// statement, begins another statement the way SQL Server reads a batch (it
// needs no ";" between statements). first: the statement's first word; prev,
// next: the tokens around t; setSeen: an update's own "set" has been passed.
bool beginsStatement(const Token &t, const Token *prev, const Token &next, const Token &first, bool &setSeen)
{
    // The select of "insert into t select ...", of a "with" or of a "union" still belongs to the
    // statement that is running.
    if (isWord(t, "select"))
        return !isAnyWord(&first, {"insert", "with", "create", "alter", "explain"}) &&
               !isAnyWord(prev, {"union", "all", "except", "intersect", "as"});
    // An update owns its first "set"; a second one, as in "update t set a = 1 set nocount on",
    // starts a statement. A "set" right behind "update" belongs to a clause like "do update set".
    if (isWord(t, "set")) {
        if (isWord(first, "update") && !setSeen) {
            setSeen = true;
            return false;
        }
        return !isAnyWord(prev, {"update"}) && !isWord(first, "alter");
    }
    // "for update", "on update", "do update" and merge's "then update" are clauses, not
    // statements. The two tests below exclude their own clauses likewise.
    if (isWord(t, "update"))
        return !isAnyWord(prev, {"for", "on", "do", "then"});
    if (isWord(t, "delete"))
        return !isAnyWord(prev, {"on", "then"});
    if (isWord(t, "insert"))
        return !isAnyWord(prev, {"then"});
    if (isWord(t, "if")) // drop table if exists, create table if not exists
        return !isAnyWord(prev, {"table", "view", "index", "sequence", "schema", "type", "trigger", "function",
                                 "procedure", "database", "extension", "column", "constraint", "role", "user"});
    // "insert into t exec p" takes its rows from the procedure, and "grant execute" or "with
    // execute as" merely name the right or the context.
    if (isWord(t, "exec") || isWord(t, "execute"))
        return !isWord(first, "insert") && !isAnyWord(prev, {"grant", "revoke", "deny", "with"});
    // "alter table t drop column c" and "alter table t alter column c" are parts of the one alter
    // statement.
    if (isWord(t, "drop") || isWord(t, "alter"))
        return !isWord(first, "alter");
    if (isWord(t, "fetch")) // offset n rows fetch next m rows only
        return !isAnyWord(prev, {"rows", "row"});
    if (isWord(t, "commit")) // on commit drop
        return !isAnyWord(prev, {"on"});
    // Words that begin a statement only with the word after them (they may name a column).
    if (isWord(t, "enable") || isWord(t, "disable"))
        return isWord(next, "trigger");
    if (isWord(t, "move") || isWord(t, "get"))
        return isWord(next, "conversation");
    if (isWord(t, "send"))
        return isWord(next, "on");
    // These words count wherever they stand outside parentheses. Quoted names do not reach this
    // test, so a column called [close] is not taken for a statement.
    return isAnyWord(&t, {"declare",  "print",      "raiserror", "waitfor",    "goto",        "return",  "use",
                          "truncate", "create",     "rollback",  "save",       "merge",       "grant",   "revoke",
                          "deny",     "while",      "break",     "continue",   "begin",       "backup",  "restore",
                          "dbcc",     "kill",       "shutdown",  "checkpoint", "reconfigure", "bulk",    "open",
                          "close",    "deallocate", "readtext",  "writetext",  "updatetext",  "setuser", "revert"});
}

// Where the tokens hold a second statement, or -1.
qsizetype secondStatementIn(const std::vector<Token> &toks)
{
    const Token *first = nullptr;
    const Token *prev = nullptr;
    bool ended = false, setSeen = false;
    int depth = 0;
    for (size_t i = 0; toks[i].kind != Token::End; ++i) {
        const Token &t = toks[i];
        // A ";" counts only after a first token, so leading ones are ignored. A trailing one does
        // no harm either: "select 1;" reaches End with nothing after it and gives -1.
        if (isPunct(t, ';')) {
            // Inside parentheses too: a driver may split the text there.
            ended = first != nullptr;
            continue;
        }
        if (ended)
            return t.at;
        if (!first) {
            first = prev = &t;
            continue;
        }
        // An ODBC escape that calls a procedure: {call p} and {? = call p}.
        if (isPunct(t, '{') && (isWord(toks[i + 1], "call") || isPunct(toks[i + 1], '?')))
            return t.at;
        // Words within parentheses belong to subqueries, column lists or arguments and are
        // skipped. A surplus ")" makes the depth negative, and words are then still examined.
        if (isPunct(t, '('))
            ++depth;
        else if (isPunct(t, ')'))
            --depth;
        else if (depth <= 0 && t.kind == Token::Word && beginsStatement(t, prev, toks[i + 1], *first, setSeen))
            return t.at;
        prev = &t;
    }
    return -1;
}

} // namespace

// Returns the position in sql where a second statement begins, or -1. A named back end is read in
// its own way; otherwise the text is read in several ways and the first that finds a second
// statement decides.
qsizetype secondStatementAt(const QString &sql, StatementReader reader)
{
    if (reader == StatementReader::Sqlite) {
        // Splitting numbers exposes a word written directly behind a digit, which would otherwise
        // be hidden inside the number token.
        Reading sqlite;
        sqlite.splitNumbers = true;
        return secondStatementIn(tokenize(sql, sqlite));
    }
    if (reader == StatementReader::TSql || reader == StatementReader::Postgres) {
        // The server's own reading (FreeTDS and psqlODBC pass the text on):
        // T-SQL delimits names in brackets and nests comments; PostgreSQL
        // nests comments, has dollar quotes and E'' literals, and no brackets.
        Reading server;
        server.backQuotes = false;
        server.brackets = reader == StatementReader::TSql;
        server.nestedComments = true;
        server.dollarQuotes = reader == StatementReader::Postgres;
        server.splitNumbers = true;
        return secondStatementIn(tokenize(sql, server));
    }
    // Every way of reading the quotes and comments, one per back end and
    // driver in front of it (and their mixtures): one statement means one
    // statement to each of them. A way that concerns characters the text
    // does not hold reads it as the others do.
    const bool matters[] = {sql.contains(u'`'), sql.contains(u'['), sql.contains(QLatin1String("/*")),
                            sql.contains(u'$') || sql.contains(QLatin1String("e'"), Qt::CaseInsensitive)};
    for (int r = 0; r < 16; ++r) {
        if ((r & 1 && !matters[0]) || (r & 2 && !matters[1]) || (r & 4 && !matters[2]) || (r & 8 && !matters[3]))
            continue;
        Reading how;
        how.backQuotes = r & 1;
        how.brackets = r & 2;
        how.nestedComments = r & 4;
        how.dollarQuotes = r & 8;
        how.splitNumbers = true;
        if (const qsizetype at = secondStatementIn(tokenize(sql, how)); at >= 0)
            return at;
    }
    return -1;
}

// Returns the position behind a comment that begins at at, or at itself if none does, which is how
// tokenize tells the two apart. A line comment stops at its newline without taking it; an unclosed
// block comment reaches to the end of the text.
qsizetype commentEnd(const QString &s, qsizetype at, bool nested)
{
    const qsizetype n = s.size();
    qsizetype i = at;
    if (i + 1 >= n)
        return at;
    if (s[i] == u'-' && s[i + 1] == u'-') {
        while (i < n && s[i] != u'\n')
            ++i;
    } else if (s[i] == u'/' && s[i + 1] == u'*') {
        int depth = 1;
        i += 2;
        while (i < n && depth > 0) {
            if (s[i] == u'*' && i + 1 < n && s[i + 1] == u'/') {
                --depth;
                i += 2;
            } else if (nested && s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
                ++depth;
                i += 2;
            } else {
                ++i;
            }
        }
    }
    return i;
}

// Walks the tokens from "select" to the end and gives up at the first thing that breaks the link
// between a result row and one row of one table. On failure only simple and why are meant to be
// used, as the lists may be half filled. columns and aliases run in parallel, as do tableParts and
// tablePartQuoted.
SimpleSelect parseSimpleSelect(const QString &sql)
{
    SimpleSelect r;
    const Tokens toks(tokenize(sql));
    size_t i = 0;
    auto fail = [&r](const QString &why) {
        r.simple = false;
        r.why = why;
        return r;
    };
    static const QString notSingle = QStringLiteral("查询结果不是来自单个数据表的原始列");
    if (!isWord(toks[i], "select"))
        return fail(QStringLiteral("语句不是查询"));
    ++i;
    if (isWord(toks[i], "all"))
        ++i;
    if (isWord(toks[i], "distinct"))
        return fail(QStringLiteral("查询使用了 DISTINCT，结果行不对应数据表中的单独一行"));
    if (isWord(toks[i], "top")) {
        ++i;
        if (isPunct(toks[i], '(')) {
            // Skips "(", one token and ")". A longer expression such as "top (5+5)" leaves the
            // second 5 as the first select item, which is no name, so the query is refused as
            // computed.
            i += 3;
        } else {
            ++i;
        }
        if (isWord(toks[i], "percent"))
            ++i;
    }
    // Select items.
    for (;;) {
        if (isPunct(toks[i], '*')) {
            // The star is stored as it stands; findBaseTable expands it to the table's catalog
            // columns.
            r.columns << QStringLiteral("*");
            r.aliases << QString();
            ++i;
        } else if (isName(toks[i]) && !isReserved(toks[i])) {
            QString col = toks[i].text;
            ++i;
            // Of a qualified name only the last part is kept: "t.a" gives "a" and "t.*" gives "*".
            while (isPunct(toks[i], '.') && (isName(toks[i + 1]) || isPunct(toks[i + 1], '*'))) {
                col = toks[i + 1].kind == Token::Punct ? QStringLiteral("*") : toks[i + 1].text;
                i += 2;
            }
            QString alias;
            if (isWord(toks[i], "as")) {
                ++i;
                if (!isName(toks[i]) && toks[i].kind != Token::String)
                    return fail(notSingle);
                alias = toks[i++].text;
            } else if (isName(toks[i]) && !isReserved(toks[i])) {
                alias = toks[i++].text;
            }
            if (col == u"*" && !alias.isEmpty())
                return fail(notSingle);
            r.columns << col;
            r.aliases << alias;
        } else {
            return fail(QStringLiteral("查询结果中含有计算得到的列，不是来自单个数据表的原始列"));
        }
        if (isPunct(toks[i], ',')) {
            ++i;
            continue;
        }
        break;
    }
    // Function calls and expressions that begin with a name end here: in "max(a)" the name is
    // followed by "(" instead of a comma or "from".
    if (!isWord(toks[i], "from"))
        return fail(QStringLiteral("查询结果中含有计算得到的列，不是来自单个数据表的原始列"));
    ++i;
    if (!isName(toks[i]))
        return fail(QStringLiteral("查询的数据来源不是单个数据表"));
    // The joined name with its brackets goes into table, which findBaseTable shows in messages;
    // the parts and their quoted flags are stored separately so that they can be quoted again for
    // the server's dialect.
    QString table = toks[i].kind == Token::Quoted ? u'[' + toks[i].text + u']' : toks[i].text;
    r.tableParts << toks[i].text;
    r.tablePartQuoted << (toks[i].kind == Token::Quoted);
    ++i;
    // Each point must be followed by a name. With "db..t" the loop stops at the first point, and
    // the test for what follows the table then refuses the query.
    while (isPunct(toks[i], '.') && isName(toks[i + 1])) {
        table += u'.' + (toks[i + 1].kind == Token::Quoted ? u'[' + toks[i + 1].text + u']' : toks[i + 1].text);
        r.tableParts << toks[i + 1].text;
        r.tablePartQuoted << (toks[i + 1].kind == Token::Quoted);
        i += 2;
    }
    if (isWord(toks[i], "as"))
        i += 2;
    else if (isName(toks[i]) && !isReserved(toks[i]))
        ++i;
    if (isPunct(toks[i], ','))
        return fail(QStringLiteral("查询连接了多个数据表，结果行不对应单个数据表中的一行"));
    // Besides joins and "group", this refuses "limit" and whatever else follows the table, other
    // than a condition, an order or the end.
    if (!(toks[i].kind == Token::End || isPunct(toks[i], ';') || isWord(toks[i], "where") || isWord(toks[i], "order")))
        return fail(QStringLiteral("查询连接了多个数据表或对结果作了汇总，结果行不对应单个数据表中的一行"));
    // Grouping or a union inside a subquery of the condition leaves the outer rows alone, so only
    // words at depth 0 count. A final ";" is accepted.
    int depth = 0;
    for (; toks[i].kind != Token::End; ++i) {
        if (isPunct(toks[i], '('))
            ++depth;
        else if (isPunct(toks[i], ')'))
            --depth;
        else if (depth == 0 && (isWord(toks[i], "group") || isWord(toks[i], "having") || isWord(toks[i], "union") ||
                                isWord(toks[i], "except") || isWord(toks[i], "intersect") || isWord(toks[i], "into") ||
                                isWord(toks[i], "compute")))
            return fail(QStringLiteral("查询对结果作了汇总或合并，结果行不对应单个数据表中的一行"));
        else if (depth == 0 && isPunct(toks[i], ';') && toks[i + 1].kind != Token::End)
            return fail(QStringLiteral("文本中含有多条语句"));
    }
    r.simple = true;
    r.table = table;
    return r;
}

namespace {

// Words that no reading SELECT needs: T-SQL runs several statements in a row
// without a separator, so any of them may start a second one.
bool changesSomething(const QString &word)
{
    static const char *const words[] = {
        "into",      "insert",     "update",     "delete",  "merge",      "exec",           "execute",   "drop",
        "create",    "alter",      "truncate",   "grant",   "revoke",     "deny",           "backup",    "restore",
        "dbcc",      "kill",       "shutdown",   "bulk",    "openrowset", "opendatasource", "openquery", "use",
        "set",       "declare",    "begin",      "commit",  "rollback",   "save",           "waitfor",   "reconfigure",
        "writetext", "updatetext", "checkpoint", "disable", "enable"};
    for (const char *w : words)
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// True only for one statement that starts with "select" or "with", contains a select and has none
// of the listed words as a bare word, even within parentheses. "select * into n from t" is refused
// because it creates a table.
bool isSingleReadingSelect(const QString &sql)
{
    if (secondStatementAt(sql) >= 0)
        return false; // a second statement, after a ";" or as SQL Server reads a batch without one
    // This reading keeps "1delete" as one number, where the word test below would miss it;
    // secondStatementAt has already split such text and found the word.
    const auto toks = tokenize(sql);
    if (!isWord(toks[0], "select") && !isWord(toks[0], "with"))
        return false;
    bool select = false;
    for (size_t i = 0; toks[i].kind != Token::End; ++i) {
        const Token &t = toks[i];
        if (isWord(t, "select"))
            select = true;
        else if (t.kind == Token::Word && (changesSomething(t.text) || isWord(t, "go")))
            return false; // writes, runs what it names, changes the session, or ends a batch
    }
    // A "with" that never reaches a select is not a query.
    return select;
}

} // namespace nv
