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
std::unique_ptr<FlexGrid> makeViewGrid(const QStringList &captions, const QStringList &fields,
                                       const QStringList &types, const QList<QStringList> &records = {},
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

} // namespace nv::test
