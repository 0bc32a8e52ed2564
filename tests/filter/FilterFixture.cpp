/*
 * Supplies the filter tests with grids, widget actions and a shared table of cases. makeViewGrid()
 * builds the data grid a dialog reads its columns from, while makeConditionList() builds a filled
 * condition list directly, without a dialog. conditionThroughDialog() enters conditions by way of
 * the click and choose helpers, presses search and returns the resulting text.
 * standardFilterCases() pairs such conditions with the equivalent SQL and the expected records.
 */
#include "filter/FilterFixture.h"

#include <gtest/gtest.h>

namespace nv::test {

std::unique_ptr<FlexGrid> makeViewGrid(const QStringList &captions, const QStringList &fields, const QStringList &types,
                                       const QList<QStringList> &records, const QString &mode)
{
    auto grid = std::make_unique<FlexGrid>();
    grid->setCols(int(fields.size()));
    // Starts with no rows: the records are added first, and the three heading rows are then
    // inserted at 0, 1 and 2, pushing the records down to row 3 and below.
    grid->setRows(0);
    for (const QStringList &rec : records)
        grid->addItem(rec.join(u'\t'));
    grid->addItem(captions.join(u'\t'), 0);
    grid->addItem(fields.join(u'\t'), 1);
    grid->addItem(types.join(u'\t'), 2);
    // The type row is there for the program to read and stays hidden in every caption mode.
    grid->setRowHeight(2, 0);
    // Without records there would be nothing below the three fixed rows, so an empty row of zero
    // height is added.
    if (grid->rows() == 3) {
        grid->addItem(QString());
        grid->setRowHeight(3, 0);
    }
    grid->setFixedRows(3);
    grid->setRowHeight(0, 300);
    grid->setRowHeight(1, 300);
    // Each single-language mode hides the heading row of the other language; any other mode leaves
    // both visible.
    if (mode == QStringLiteral("中文"))
        grid->setRowHeight(1, 0);
    else if (mode == QStringLiteral("英文"))
        grid->setRowHeight(0, 0);
    return grid;
}

// Each pair is a grid column index and its condition text. The caption column is left empty.
std::unique_ptr<FlexGrid> makeConditionList(const QList<QPair<int, QString>> &rows)
{
    auto list = std::make_unique<FlexGrid>();
    list->setCols(3);
    list->setRows(1);
    list->setTextMatrix(0, 0, QStringLiteral("列名"));
    list->setTextMatrix(0, 1, QStringLiteral("条件"));
    list->setTextMatrix(0, 2, QStringLiteral("列位置"));
    for (const auto &row : rows) {
        list->addItem(QString());
        const int r = list->rows() - 1;
        list->setTextMatrix(r, 1, row.second);
        list->setTextMatrix(r, 2, QString::number(row.first));
    }
    // Same placeholder as in the dialog: one hidden row below the heading when there are no
    // conditions.
    if (list->rows() == 1) {
        list->addItem(QString());
        list->setRowHeight(1, 0);
    }
    list->setFixedRows(1);
    return list;
}

} // namespace nv::test

#include "filter/FilterDialog.h"
#include "grid/FlexGridView.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace nv::test {

// A failed ASSERT leaves this helper but not the calling test, so the caller runs on with the
// failure recorded.
void clickListRow(FilterDialog &dialog, int row)
{
    auto *view = dialog.findChild<FlexGridView *>(QStringLiteral("grdCondition"));
    ASSERT_NE(view, nullptr);
    const QRect cell = view->visualCellRect(row, 0);
    ASSERT_FALSE(cell.isEmpty()) << "row " << row << " not on screen";
    // The click goes to the viewport, which is the widget that receives mouse events in a Qt
    // scroll area.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(dialog.conditionList().row(), row);
}

void chooseItem(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    // Qt emits activated() for a user's choice and not for setCurrentIndex(), so it is sent by
    // hand.
    emit box->activated(index);
}

void typeWord(QComboBox *box, const QString &word)
{
    // Key clicks cannot carry Chinese text; the edit takes it as typed.
    box->lineEdit()->selectAll();
    // The whole text is selected, so the insertion replaces the old word. activated() is not sent,
    // which is the difference from chooseItem().
    box->lineEdit()->insert(word);
}

QString conditionThroughDialog(const FlexGrid &grid, const std::vector<DialogCondition> &conds)
{
    FilterDialog dialog;
    dialog.setViewGrid(&grid);
    dialog.show();
    for (const DialogCondition &c : conds) {
        clickListRow(dialog, c.row);
        // The visible frame tells the column's kind, and c.item is an index into that kind's own
        // word list.
        if (!dialog.findChild<QGroupBox *>("fraNumber")->isHidden()) {
            chooseItem(dialog.findChild<QComboBox *>("cboNumber"), c.item);
            dialog.findChild<QLineEdit *>("txtNum1")->setText(c.first);
            dialog.findChild<QLineEdit *>("txtNum2")->setText(c.second);
        } else if (!dialog.findChild<QGroupBox *>("fraDate")->isHidden()) {
            chooseItem(dialog.findChild<QComboBox *>("cboDate"), c.item);
            dialog.findChild<QDateEdit *>("date1")->setDate(QDate::fromString(c.first, Qt::ISODate));
            // An empty string does not parse to a valid date, so the second picker is left alone
            // for conditions with one date.
            if (!c.second.isEmpty())
                dialog.findChild<QDateEdit *>("date2")->setDate(QDate::fromString(c.second, Qt::ISODate));
        } else {
            EXPECT_FALSE(dialog.findChild<QGroupBox *>("fraText")->isHidden()) << "row " << c.row << ": no editor";
            chooseItem(dialog.findChild<QComboBox *>("cboText"), c.item);
            dialog.findChild<QLineEdit *>("txtText")->setText(c.first);
        }
        dialog.findChild<QPushButton *>("cmdAdd")->click();
    }
    dialog.findChild<QPushButton *>("cmdSearch")->click();
    return dialog.takeCondition().value_or(QString());
}

const std::vector<FilterCase> &standardFilterCases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each case holds its name, the dialog input, the same filter as SQL and the matching
    // record numbers. Some cases check each other: 'C002' matches 2 and 8, and its opposite
    // matches the other six of 1 to 8. A quote in a value is doubled, so O'Neil is written
    // 'O''Neil'.
    static const std::vector<FilterCase> cases = {
        {"text equals", {{RowCode, 0, "C002", ""}}, "cCode = 'C002'", {2, 8}},
        {"text not equal", {{RowCode, 1, "C002", ""}}, "cCode <> 'C002'", {1, 3, 4, 5, 6, 7}},
        {"contains matches anywhere", {{RowName, 2, "abc", ""}}, "cName like '%abc%'", {1, 2, 3, 5}},
        {"starts with", {{RowName, 3, "abc", ""}}, "cName like 'abc%'", {1, 3}},
        {"ends with", {{RowName, 4, "abc", ""}}, "cName like '%abc'", {1, 2, 5}},
        {"a typed wildcard stays a wildcard", {{RowName, 2, "a_c", ""}}, "cName like '%a_c%'", {1, 2, 3, 5}},
        {"a quote inside contains", {{RowName, 2, "'", ""}}, "cName like '%''%'", {4, 7}},
        {"text not empty", {{RowName, 6, "", ""}}, "cName is not null and cName <> ''", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"number empty", {{RowQty, 7, "", ""}}, "iQty is null", {}},
        {"date not empty", {{RowDate, 4, "", ""}}, "dDate is not null", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"quote in a value", {{RowName, 0, "O'Neil", ""}}, "cName = 'O''Neil'", {4}},
        {"number range with a negative bound", {{RowQty, 6, "-5", "10"}}, "iQty between -5 and 10", {1, 2, 3, 5, 6, 7}},
        {"number greater", {{RowPrice, 1, "2.5", ""}}, "fPrice > 2.5", {3, 5, 7}},
        {"number at most", {{RowQty, 4, "0", ""}}, "iQty <= 0", {2, 5, 6}},
        {"date equals", {{RowDate, 0, "2024-02-10", ""}}, "dDate = '2024-02-10'", {3, 4}},
        {"date not equal", {{RowDate, 1, "2024-02-10", ""}}, "dDate <> '2024-02-10'", {1, 2, 5, 6, 7, 8}},
        {"date range",
         {{RowDate, 2, "2024-01-15", "2024-03-01"}},
         "dDate between '2024-01-15' and '2024-03-01'",
         {2, 3, 4, 5, 8}},
        {"date range over a year end",
         {{RowDate, 2, "2023-12-01", "2024-01-10"}},
         "dDate between '2023-12-01' and '2024-01-10'",
         {1, 7}},
        {"three conditions",
         {{RowCode, 1, "C003", ""}, {RowQty, 6, "0", "20"}, {RowDate, 2, "2024-01-01", "2024-02-29"}},
         "cCode <> 'C003' and iQty between 0 and 20 and dDate between '2024-01-01' and '2024-02-29'",
         {1, 4, 8}},
    };
    return cases;
}

} // namespace nv::test
