#include "filter/FilterFixture.h"

#include <gtest/gtest.h>

namespace nv::test {

std::unique_ptr<FlexGrid> makeViewGrid(const QStringList &captions, const QStringList &fields,
                                       const QStringList &types, const QList<QStringList> &records,
                                       const QString &mode)
{
    auto grid = std::make_unique<FlexGrid>();
    grid->setCols(int(fields.size()));
    grid->setRows(0);
    for (const QStringList &rec : records)
        grid->addItem(rec.join(u'\t'));
    grid->addItem(captions.join(u'\t'), 0);
    grid->addItem(fields.join(u'\t'), 1);
    grid->addItem(types.join(u'\t'), 2);
    grid->setRowHeight(2, 0);
    if (grid->rows() == 3) {
        grid->addItem(QString());
        grid->setRowHeight(3, 0);
    }
    grid->setFixedRows(3);
    grid->setRowHeight(0, 300);
    grid->setRowHeight(1, 300);
    if (mode == QStringLiteral("中文"))
        grid->setRowHeight(1, 0);
    else if (mode == QStringLiteral("英文"))
        grid->setRowHeight(0, 0);
    return grid;
}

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

void clickListRow(FilterDialog &dialog, int row)
{
    auto *view = dialog.findChild<FlexGridView *>(QStringLiteral("grdCondition"));
    ASSERT_NE(view, nullptr);
    const QRect cell = view->visualCellRect(row, 0);
    ASSERT_FALSE(cell.isEmpty()) << "row " << row << " not on screen";
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(dialog.conditionList().row(), row);
}

void chooseItem(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void typeWord(QComboBox *box, const QString &word)
{
    // Key clicks cannot carry Chinese text; the edit takes it as typed.
    box->lineEdit()->selectAll();
    box->lineEdit()->insert(word);
}

QString conditionThroughDialog(const FlexGrid &grid, const std::vector<DialogCondition> &conds)
{
    FilterDialog dialog;
    dialog.setViewGrid(&grid);
    dialog.show();
    for (const DialogCondition &c : conds) {
        clickListRow(dialog, c.row);
        if (!dialog.findChild<QGroupBox *>("fraNumber")->isHidden()) {
            chooseItem(dialog.findChild<QComboBox *>("cboNumber"), c.item);
            dialog.findChild<QLineEdit *>("txtNum1")->setText(c.first);
            dialog.findChild<QLineEdit *>("txtNum2")->setText(c.second);
        } else if (!dialog.findChild<QGroupBox *>("fraDate")->isHidden()) {
            chooseItem(dialog.findChild<QComboBox *>("cboDate"), c.item);
            dialog.findChild<QDateEdit *>("date1")->setDate(QDate::fromString(c.first, Qt::ISODate));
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

} // namespace nv::test
