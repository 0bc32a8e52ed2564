#pragma once

#include "db/SqlNames.h"

#include <QString>
#include <QStringList>

namespace nv {

class FlexGrid;

/// The kind of a column by its SQL type name; it decides the filter editor
/// and how a value is written into the condition text.
enum class ValueKind { None, Number, Date, Text };

/// The characters strictly between the first "[" and the first "]" of a
/// condition cell ("[等于]100" gives "等于"); empty when the brackets are missing.
QString getOperatorWord(const QString &cell);
/// The characters after the first "]" of a condition cell, trimmed.
QString getConditionValue(const QString &cell);
/// The SQL operator of an operator word: "=", ">", "<", ">=", "<=", "<>",
/// "Like" (包含, 开头是, 结尾是), "Between...And", "Is Null" (为空) or
/// "Is Not Null" (不为空); empty text for any other word.
QString mapOperator(const QString &word);
/// Number, date, text or none, by the exact (case-sensitive) type name.
ValueKind columnKind(const QString &typeName);

/// True for an optional sign followed by ASCII digits with at most one
/// decimal point among them ("-5", "3.25", ".5"); such a value may stand
/// bare in SQL.
bool isPlainDecimal(const QString &value);
/// A literal for the condition text: a plain decimal of a number column
/// bare, anything else in single quotes with each single quote doubled.
QString sqlValue(const QString &value, ValueKind kind);

/// The field name as the grid's field-name row holds it, without a trailing
/// sort mark "↓" or "↑".
QString stripSortMark(const QString &headerText);

/// One term " And (...)" for a condition cell on a field of the given type.
/// 包含 matches the value anywhere ('%v%'), 开头是 at the start ('v%'),
/// 结尾是 at the end ('%v'); the value's own "%" and "_" stay wildcards
/// (a user's pattern, as typed). 为空 is Null, and for
/// a text column also the empty text; 不为空 the opposite. Written in the
/// SQL of the database the rows come from: a field name that is not
/// a regular identifier delimited (sqlIdentifier), a date in the dialect's
/// form that every language setting reads alike (sqlDateText).
QString buildTerm(const QString &field, const QString &typeName, const QString &cell,
                  SqlDialect dialect = SqlDialect::Sqlite);

/// The condition text for a condition list (row 0 its header; column 1 the
/// condition cell, column 2 the column index in the data grid) over the table
/// view's grid (row 1 field names, row 2 type names): empty, or one term per
/// non-empty condition cell in list order, each beginning with " And ".
/// Reads both grids and changes neither. The dialect is that of the
/// connection the data grid's rows come from (buildTerm).
QString conditionFromRows(const FlexGrid &list, const FlexGrid &data, SqlDialect dialect = SqlDialect::Sqlite);
/// The SQL of the connection a grid's bound rows come from; SQLite's when
/// it has none.
SqlDialect dialectOf(const FlexGrid &data);

/// The operator words the filter offers for a column of this kind, in the
/// order its operator box lists them (none for kind none).
QStringList operatorWords(ValueKind kind);
/// True for the words that need no value ("为空", "不为空").
bool takesNoValue(const QString &word);
/// A condition in words, as the view shows it: caption, word and value
/// ("数量 大于 5"; "备注 为空").
QString termWords(const QString &caption, const QString &cell);
/// The caption a column's condition is named by: its Chinese caption (row 0)
/// without a sort mark, else its field name.
QString columnCaption(const FlexGrid &data, int col);
/// The conditions of a condition list in words, in list order, joined by " 且 ".
QString conditionWords(const FlexGrid &list, const FlexGrid &data);

/// Why a condition with this operator word and value cannot be added, or
/// empty text when it can: the word must be one of the operator words, and
/// a range needs a value "lo--hi" with both bounds given.
QString checkCondition(const QString &word, const QString &value);
/// Why a range typed as these two bounds would not read back as the same
/// two bounds from "first--second" (a first bound holding "--" or ending in
/// "-"), or empty text when it reads back.
QString checkRangeBounds(const QString &first, const QString &second);

} // namespace nv
