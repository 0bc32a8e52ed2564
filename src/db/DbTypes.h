#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace nv {

/// Type code (DataTypeCode) of a column declared with an SQL type name such
/// as "nvarchar(50)", "int" or "datetime"; adVarWChar when the name is unknown.
int typeCodeFromDeclared(const QString &declared);
/// Type code of an ODBC SQL data type (SQL_INTEGER, SQL_WVARCHAR, ...).
int typeCodeFromOdbc(int odbcSqlType);

/// A cell's stored text turned into a value of the field's type; text that
/// does not convert stays text. Integers keep all 64 bits (an int where the
/// value fits one, else a qlonglong).
QVariant typedValue(int typeCode, QByteArrayView utf8);
/// How a value is stored in a cell (dates as "yyyy-MM-dd hh:mm:ss[.zzz]").
QByteArray cellText(const QVariant &v);
/// A value made ready for binding to a column of the given type: text
/// converted where it can be (for a binary column it must be hex text as
/// binaryText writes it), empty text of a non-text column and Null as a
/// typed Null; the text of a text column and the digits of a decimal one
/// unchanged.
/// \throws DbError for a whole number beyond 64 bits given for an integer
/// column, or for text that is not hex for a binary column
QVariant bindableValue(int typeCode, const QVariant &v);
/// A date-time or time of day (typed or read) whose fraction is finer than
/// milliseconds, in the form the program reads it with every digit of the
/// fraction kept ("2024-03-01 10:00:00.1234567", "10:30:15.0000001");
/// empty for any other text, which typedValue reads whole.
QString finerThanMilliseconds(int typeCode, const QString &text);
/// The count of digits after the seconds' point in a date-time or time text (0 for none).
int fractionDigits(const QString &text);
bool isTextType(int typeCode);
bool isBinaryType(int typeCode);

/// Whose reading of quotes, brackets and comments decides what a statement
/// is: SQLite's alone (its own lexer splits the text), or every back end's
/// and driver's (over ODBC both the driver and the server read the text:
/// nested comments, PostgreSQL's dollar quotes and E'' literals, brackets
/// and back quotes read as names or not).
enum class StatementReader { Sqlite, TSql, Postgres, Any };

/// Where a second statement begins in the text, or -1 when it holds at most
/// one: after a ";", or, as SQL Server reads a batch, at a word that begins
/// another statement without one ("select * from T delete from U"). The
/// text counts as one statement only when it is one to every reader.
qsizetype secondStatementAt(const QString &sql, StatementReader reader = StatementReader::Any);

/// Where a comment that starts at `at` ends: after "--" at the line's end
/// (before its line break), after "/*" just after its "*/" (with `nested`,
/// the one that closes the comments opened inside it too), or at the end of
/// the text when it is never closed; `at` itself when no comment starts there.
qsizetype commentEnd(const QString &sql, qsizetype at, bool nested);

/// What a column's values are, by its type: numbers, points in time, or
/// text (everything else, binary and times of day included).
enum class DataKind { Text, Number, Date };
DataKind dataKindOfCode(int typeCode);
/// The kind by a type as the view grid's type row writes it: an SQL Server
/// type name (table mode: int, decimal(18,2), datetime ...; case and a size
/// in brackets do not matter) or a result field's type code as a decimal
/// number (script mode, DataTypeCode).
DataKind dataKindOfTypeText(const QString &typeText);

/// The shortest text that reads back as the same value of the number's own
/// precision ("0.05" for the double 0.05, "0.15" for the float 0.15f), in
/// plain digits for exponents from -5 to 15, else as "1.5e+300".
/// Appended to out; returns the number of characters written.
size_t appendShortest(double v, char *out);
size_t appendShortest(float v, char *out);
/// Room appendShortest needs.
constexpr size_t ShortestChars = 48;

/// Binary data as SQL Server's tools show it: "0x" and upper-case hex digits.
QString binaryText(QByteArrayView bytes);
/// The same for a grid cell: cut after the first DisplayedBytes bytes, with
/// the whole length said ("0x0102…（共 5000 字节）").
QString binaryDisplayText(QByteArrayView bytes);
constexpr qsizetype DisplayedBytes = 32;
/// Bytes from text written as binaryText writes it ("0x" and an even number
/// of hex digits, either case, blanks around it ignored).
/// \throws DbError for any other text
QByteArray bytesFromText(const QString &text);

/// "select <columns> from <one table> [where ...] [order by ...]" read far
/// enough to tell whether every column comes straight from one table.
struct SimpleSelect {
    bool simple = false;
    QString table;          // as written, e.g. "dbo.[Item]"
    QStringList tableParts; // "dbo", "Item" (delimiters removed)
    QList<bool> tablePartQuoted;
    QString why; // when not simple: what stands in the way
    // One entry per select item: "*" for a star, else the column as written
    // (delimiters removed) and its alias (empty when none).
    QStringList columns;
    QStringList aliases;
};
SimpleSelect parseSimpleSelect(const QString &sql);

/// True when the text is one statement that only reads: a SELECT (or a
/// WITH ... SELECT) without INTO, and nothing after it but an optional ";".
/// Such a script may run again to show its current rows; any other runs
/// once per 执行.
bool isSingleReadingSelect(const QString &sql);

} // namespace nv
