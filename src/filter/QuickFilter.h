#pragma once

#include "filter/ConditionBuilder.h"

#include <QList>
#include <QString>

namespace nv {

class FlexGrid;

/// One command of a view grid cell's filter menu: the operator word, the
/// menu caption, and the condition cell ("[word]value") that it puts on the
/// cell's column, as the filter dialog's 增加 would; an empty cell when the
/// command cannot be given for this cell.
struct QuickFilterCommand {
    QString word;
    QString caption;
    QString cell;
};

/// The filter menu's commands for the cell (row, col) of the view grid (row 1
/// field names, row 2 type names, records from its fixed rows on): those of
/// the filter dialog's operator box for the column's kind among 等于 (按此值过滤),
/// 不等于, 包含, 开头是, 结尾是, 为空 and 不为空. None for a header row, a
/// cell outside the grid or a column whose kind takes no condition.
/// Commands that need the cell's value have none when the value is empty,
/// and on a date column when the cell holds a time of day other than
/// midnight (a day's condition would not find that row).
QList<QuickFilterCommand> quickFilterCommands(const FlexGrid &data, int row, int col);

/// The value of a cell as the filter dialog's editor for its kind would
/// hold it: trimmed; a date as yyyy-MM-dd (empty when it is not a date at
/// midnight).
QString quickFilterValue(const QString &cellText, ValueKind kind);

} // namespace nv
