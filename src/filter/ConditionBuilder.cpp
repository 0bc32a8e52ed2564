/*
 * Translates condition cells of the form "[word]value" into SQL terms and into readable text.
 * conditionFromRows walks the condition list, takes each column's field name and type name from
 * the data grid and has buildTerm write one term; conditionWords makes the same walk for display.
 * Both rest on the same two cell parsers, getOperatorWord and getConditionValue. checkCondition
 * and checkRangeBounds test input beforehand with the same operator table and range splitter that
 * buildTerm uses. No state is kept between calls, and the grids are only read.
 */
#include "filter/ConditionBuilder.h"

#include "db/Connection.h"
#include "db/ResultSet.h"
#include "grid/FlexGrid.h"

#include <QStringList>

namespace nv {

namespace {

// FilterDialog joins the two bounds with its own constant of the same text, so the two must change
// together.
const QString RangeSeparator = QStringLiteral("--");

// found tells a value without a separator from one with an empty upper bound: "5" and "5--" both
// leave hi empty, but only the second sets found.
struct Bounds {
    bool found = false;
    QString lo, hi;
};

/// A range value split at its first "--"; the bounds lose surrounding blanks.
Bounds splitRange(const QString &value)
{
    Bounds b;
    const qsizetype at = value.indexOf(RangeSeparator);
    if (at < 0) {
        b.lo = value.trimmed();
        return b;
    }
    // Single hyphens do not split, so "2024-01-01--2024-01-31" divides at index 10 into two whole
    // dates. A negative upper bound survives too: "-5---1" splits at index 2 into "-5" and "-1".
    b.found = true;
    b.lo = value.left(at).trimmed();
    b.hi = value.mid(at + RangeSeparator.size()).trimmed();
    return b;
}

QString quoted(const QString &value)
{
    QString v = value;
    // Doubling keeps the quote inside the literal: O'Brien becomes 'O''Brien' instead of ending
    // after the O.
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

} // namespace

QString getOperatorWord(const QString &cell)
{
    const qsizetype open = cell.indexOf(u'[');
    const qsizetype close = cell.indexOf(u']');
    // Brackets in the wrong order, as in "]a[", count as missing. "[]" passes but yields an empty
    // word, which mapOperator does not know.
    if (open < 0 || close < 0 || close <= open)
        return {};
    return cell.mid(open + 1, close - open - 1);
}

QString getConditionValue(const QString &cell)
{
    const qsizetype close = cell.indexOf(u']');
    if (close < 0)
        return {};
    // Only the first "]" ends the word, so the value may hold more of them: "[等于]a]b" gives "a]b".
    return cell.mid(close + 1).trimmed();
}

QString mapOperator(const QString &word)
{
    // Words are compared whole, so 大于 does not catch 大于等于. Three words share "Like", which is why
    // buildTerm goes back to the word to choose the pattern. "Between...And" is only a marker that
    // buildTerm tests for; it is not copied into the SQL.
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("等于"), QStringLiteral("=")},
        {QStringLiteral("大于"), QStringLiteral(">")},
        {QStringLiteral("小于"), QStringLiteral("<")},
        {QStringLiteral("大于等于"), QStringLiteral(">=")},
        {QStringLiteral("小于等于"), QStringLiteral("<=")},
        {QStringLiteral("不等于"), QStringLiteral("<>")},
        {QStringLiteral("包含"), QStringLiteral("Like")},
        {QStringLiteral("开头是"), QStringLiteral("Like")},
        {QStringLiteral("结尾是"), QStringLiteral("Like")},
        {QStringLiteral("为空"), QStringLiteral("Is Null")},
        {QStringLiteral("不为空"), QStringLiteral("Is Not Null")},
        {QStringLiteral("在...范围"), QStringLiteral("Between...And")},
        {QStringLiteral("在...之间"), QStringLiteral("Between...And")},
    };
    for (const auto &entry : table)
        if (entry.first == word)
            return entry.second;
    return {};
}

ValueKind columnKind(const QString &typeName)
{
    // Both "Bit" and "bit" are listed because the lookup is case-sensitive; "INT", for one,
    // matches no list and gives None.
    static const QStringList numbers = {"Bit", "float", "int", "real", "smallint", "tinyint", "bit"};
    static const QStringList dates = {"datetime", "smalldatetime", "timestamp"};
    static const QStringList texts = {"ntext", "text", "nvarchar", "varchar"};
    if (numbers.contains(typeName, Qt::CaseSensitive))
        return ValueKind::Number;
    if (dates.contains(typeName, Qt::CaseSensitive))
        return ValueKind::Date;
    if (texts.contains(typeName, Qt::CaseSensitive))
        return ValueKind::Text;
    return ValueKind::None;
}

bool isPlainDecimal(const QString &value)
{
    qsizetype i = 0;
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-'))
        ++i;
    int digits = 0, points = 0;
    for (; i < value.size(); ++i) {
        const QChar ch = value[i];
        if (ch >= u'0' && ch <= u'9')
            ++digits;
        else if (ch == u'.' && points == 0)
            ++points;
        else
            return false;
    }
    // A lone "-" or "." gets this far with no digits and is refused. "1.2.3" has already failed at
    // its second point, and "1e5" at the letter.
    return digits > 0;
}

QString sqlValue(const QString &value, ValueKind kind)
{
    // Only a number column takes a bare value, and only one that cannot be
    // anything but a number; every other value is a quoted literal.
    if (kind != ValueKind::Text && kind != ValueKind::Date && isPlainDecimal(value))
        return value;
    return quoted(value);
}

QString stripSortMark(const QString &headerText)
{
    if (headerText.endsWith(QChar(0x2193)) || headerText.endsWith(QChar(0x2191)))
        return headerText.chopped(1);
    return headerText;
}

QString buildTerm(const QString &fieldName, const QString &typeName, const QString &cell, SqlDialect dialect)
{
    // An operator word picks one of four forms: range, pattern, emptiness test or plain
    // comparison. The field name passes through sqlIdentifier and the value through quoting or the
    // plain decimal test before either enters the term.
    const QString op = mapOperator(getOperatorWord(cell));
    const QString value = getConditionValue(cell);
    const ValueKind kind = columnKind(typeName);
    const QString field = sqlIdentifier(dialect, fieldName);
    // A date is put into the dialect's form first and quoted afterwards, since sqlValue never
    // leaves a date bare.
    auto literal = [&](const QString &v) {
        return sqlValue(kind == ValueKind::Date ? sqlDateText(dialect, v) : v, kind);
    };
    QString term = QStringLiteral(" And ");
    if (op.contains(QStringLiteral("Between"))) {
        // On a number column, "[在...范围]1--5" splits into 1 and 5 and gives " And (f Between 1 And
        // 5)" for a field written as f.
        const Bounds b = splitRange(value);
        term +=
            u'(' + field + QStringLiteral(" Between ") + literal(b.lo) + QStringLiteral(" And ") + literal(b.hi) + u')';
    } else if (op.contains(QStringLiteral("Like"))) {
        // The value's own "%" and "_" stay wildcards, as the user types them.
        const QString word = getOperatorWord(cell);
        const QString pattern = word == QStringLiteral("开头是")   ? value + u'%'
                                : word == QStringLiteral("结尾是") ? u'%' + value
                                                                   : u'%' + value + u'%';
        // The pattern is quoted directly rather than through literal(), so on a date column
        // sqlDateText does not touch the "%" signs.
        term += u'(' + field + u' ' + op + u' ' + quoted(pattern) + u')';
    } else if (op.startsWith(QStringLiteral("Is "))) {
        // A text counts as empty when it is Null or holds no characters;
        // Like '' also reads text and ntext columns, which take no "=".
        const bool text = kind == ValueKind::Text;
        // The parentheses keep the Or inside this term. Without them the And that joins the
        // neighbouring terms would bind tighter and change which rows match.
        if (op == QStringLiteral("Is Null"))
            term += u'(' + field + QStringLiteral(" Is Null") +
                    (text ? QStringLiteral(" Or ") + field + QStringLiteral(" Like ''") : QString()) + u')';
        else
            term += u'(' + field + QStringLiteral(" Is Not Null") +
                    (text ? QStringLiteral(" And ") + field + QStringLiteral(" Not Like ''") : QString()) + u')';
    } else {
        term += u'(' + field + op + literal(value) + u')';
    }
    return term;
}

SqlDialect dialectOf(const FlexGrid &data)
{
    // The local shared pointer keeps the result set alive while its connection is used. The
    // connection is asked for its dialect only when state() is 1; in every other case the SQLite
    // dialect applies.
    const std::shared_ptr<ResultSet> rs = data.dataSource();
    const Connection *conn = rs ? rs->activeConnection() : nullptr;
    return conn && conn->state() == 1 ? conn->dialect() : SqlDialect::Sqlite;
}

QString conditionFromRows(const FlexGrid &list, const FlexGrid &data, SqlDialect dialect)
{
    QString result;
    for (int r = 1; r < list.rows(); ++r) {
        const QString cell = list.textMatrix(r, 1);
        if (cell.isEmpty())
            continue;
        bool ok = false;
        const int c = list.textMatrix(r, 2).toInt(&ok);
        // A row without a column index cannot be tied to a field. FilterDialog adds such a
        // placeholder row when there is no column to list.
        if (!ok)
            continue;
        // The header text carries the sort arrow while the grid is sorted; left on, it would
        // become part of the field name in the SQL.
        const QString field = stripSortMark(data.textMatrix(1, c));
        // Because each term brings its own " And ", two rows join as " And (a=1) And (b=2)", and
        // the result can follow an existing condition directly.
        result += buildTerm(field, data.textMatrix(2, c), cell, dialect);
    }
    return result;
}

bool takesNoValue(const QString &word)
{
    // The comparison is exact, so callers trim typed words first.
    return word == QStringLiteral("为空") || word == QStringLiteral("不为空");
}

QStringList operatorWords(ValueKind kind)
{
    // Each word offered below has an entry in mapOperator's table; a new word needs one there too,
    // or checkCondition refuses it.
    const QString eq = QStringLiteral("等于"), ne = QStringLiteral("不等于");
    const QStringList empty = {QStringLiteral("为空"), QStringLiteral("不为空")};
    switch (kind) {
    case ValueKind::Number:
        return QStringList{eq,
                           QStringLiteral("大于"),
                           QStringLiteral("小于"),
                           QStringLiteral("大于等于"),
                           QStringLiteral("小于等于"),
                           ne,
                           QStringLiteral("在...范围")} +
               empty;
    case ValueKind::Date:
        return QStringList{eq, ne, QStringLiteral("在...之间")} + empty;
    case ValueKind::Text:
        return QStringList{eq, ne, QStringLiteral("包含"), QStringLiteral("开头是"), QStringLiteral("结尾是")} + empty;
    case ValueKind::None:
        break;
    }
    return {};
}

QString termWords(const QString &caption, const QString &cell)
{
    const QString word = getOperatorWord(cell);
    const QString value = getConditionValue(cell);
    // Words such as 为空 come without a value, and this form avoids a trailing blank after them.
    return value.isEmpty() ? caption + u' ' + word : caption + u' ' + word + u' ' + value;
}

QString conditionWords(const FlexGrid &list, const FlexGrid &data)
{
    QStringList terms;
    for (int r = 1; r < list.rows(); ++r) {
        const QString cell = list.textMatrix(r, 1);
        bool ok = false;
        const int c = list.textMatrix(r, 2).toInt(&ok);
        if (cell.isEmpty() || !ok)
            continue;
        terms << termWords(columnCaption(data, c), cell);
    }
    return terms.join(QStringLiteral(" 且 "));
}

QString columnCaption(const FlexGrid &data, int col)
{
    if (col < 0 || col >= data.cols())
        return {};
    const QString chinese = stripSortMark(data.textMatrix(0, col)).trimmed();
    // A Chinese caption that is blank after trimming counts as missing, and the field name row
    // takes over.
    return chinese.isEmpty() ? stripSortMark(data.textMatrix(1, col)) : chinese;
}

QString checkCondition(const QString &word, const QString &value)
{
    const QString op = mapOperator(word);
    // The unknown word is ruled out first, so the later tests can rely on a valid operator. 为空 and
    // 不为空 then pass before any value is looked at.
    if (op.isEmpty())
        return QStringLiteral("无法识别的条件“%1”，请从列表中选择一个条件。").arg(word);
    if (takesNoValue(word))
        return {};
    if (op.contains(QStringLiteral("Between"))) {
        const Bounds b = splitRange(value);
        // "5" fails because there is no separator, "5--" because hi is empty and "--5" because lo
        // is empty.
        if (!b.found || b.lo.isEmpty() || b.hi.isEmpty())
            return QStringLiteral("范围条件需要填写起止两个值。");
    }
    return {};
}

QString checkRangeBounds(const QString &first, const QString &second)
{
    // Joins the bounds as the dialog does and splits them again, so any shift shows up. "1-" and
    // "5" join to "1---5", which reads back as "1" and "-5" and is refused; "1" and "-5" join to
    // the same text and pass.
    const Bounds b = splitRange((first + RangeSeparator + second).trimmed());
    if (b.lo != first.trimmed() || b.hi != second.trimmed())
        return QStringLiteral("范围的起始值不能含有“--”，也不能以“-”结尾。");
    return {};
}

} // namespace nv
