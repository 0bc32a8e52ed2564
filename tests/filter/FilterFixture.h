#pragma once

#include "grid/FlexGrid.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace nv::test {

/// A view grid laid out as the table view leaves it: row 0 captions, row 1
/// field names, row 2 type names (height 0), records from row 3, three fixed
/// rows, rows 0 and 1 shown as the caption mode ("中文", "英文", "中英文") says.
std::unique_ptr<FlexGrid> makeViewGrid(const QStringList &captions, const QStringList &fields, const QStringList &types,
                                       const QList<QStringList> &records = {},
                                       const QString &mode = QStringLiteral("中英文"));

/// A condition list as the filter dialog keeps it: header row, then one row
/// per (column index, condition cell).
std::unique_ptr<FlexGrid> makeConditionList(const QList<QPair<int, QString>> &rows);

} // namespace nv::test

class QComboBox;

namespace nv {
class FilterDialog;
}

namespace nv::test {

/// Clicks list row r of the dialog's condition list as the mouse would.
void clickListRow(FilterDialog &dialog, int row);
/// Picks item i of an operator box from its list (the box's click).
void chooseItem(QComboBox *box, int index);
/// Types a word into an editable operator box without picking an item.
void typeWord(QComboBox *box, const QString &word);

/// One condition given through the dialog: the list row (1-based), the
/// operator box item, the first value and the second one of a range (dates
/// as ISO yyyy-MM-dd).
struct DialogCondition {
    int row;
    int item;
    QString first, second;
};

/// Opens a fresh filter dialog of view on grid, gives each condition in its
/// row's editor and 增加, then presses 查询; returns the condition it gives.
QString conditionThroughDialog(const FlexGrid &grid, const std::vector<DialogCondition> &conds);

/// List rows (1-based) of the filter tests' table: id, cCode, cName, iQty, fPrice, dDate, all shown.
enum FilterRow { RowId = 1, RowCode, RowName, RowQty, RowPrice, RowDate };

/// One filter of the filter tests: the conditions given through the dialog,
/// a hand-written condition that returns the same rows (dates written
/// 'yyyy-mm-dd'), and those rows' ids.
struct FilterCase {
    const char *name;
    std::vector<DialogCondition> conds;
    const char *where;
    std::vector<int> expected;
};

/// Every kind of condition on the filter tests' table, whose eight rows are
/// (id, cCode, cName, iQty, fPrice, dDate): (1, C001, abc, 5, 1.5, 2024-01-10),
/// (2, C002, xabc, -3, 2.5, 2024-01-15), (3, C003, abcd, 10, 3.75, 2024-02-10),
/// (4, C004, O'Neil, 11, 0.5, 2024-02-10), (5, C005, 甲abc, -5, 12, 2024-03-01),
/// (6, C006, 乙, 0, 2.5, 2024-03-02), (7, C007, x'y, 7, 99.9, 2023-12-31),
/// (8, C002, dup, 20, -1, 2024-02-29).
const std::vector<FilterCase> &standardFilterCases();

} // namespace nv::test
