// filtershot number|date|text|range|none|wide [seconds]: shows the filter dialog over a
// sample grid with the given editor up, then quits after the given time
// (default 3 s), long enough for `import -window root` to take a picture.

#include "filter/FilterDialog.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Builds a grid with a single record under three heading rows: captions, field names and types.
// Each row is one tab-separated string, so all four must keep the same column order.
std::unique_ptr<nv::FlexGrid> sampleGrid()
{
    auto grid = std::make_unique<nv::FlexGrid>();
    grid->setCols(6);
    grid->setRows(0);
    grid->addItem(QStringLiteral("C001\t客户甲\t5\t2024-01-10\t1.5\t备注"));
    // The record is already in the grid; inserting at 0, 1 and 2 pushes it down to row 3. The rows
    // are fixed only at the end, when all three headings are in place.
    grid->addItem(QStringLiteral("客户编码\t客户名称\t数量\t日期\t金额\t备注"), 0);
    grid->addItem(QStringLiteral("cCusCode\tcCusName\tiQuantity\tdDate\tmMoney\tcMemo"), 1);
    grid->addItem(QStringLiteral("varchar\tnvarchar\tint\tdatetime\tmoney\tntext"), 2);
    grid->setRowHeight(2, 0);
    grid->setFixedRows(3);
    return grid;
}

// The cast is not checked at run time: w must really be a QPushButton.
void click(QWidget *w)
{
    static_cast<QPushButton *>(w)->click();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("number");
    const int seconds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;

    // The dialog gets a bare pointer to this grid. Declared before the dialog, the grid is
    // destroyed after it.
    auto grid = sampleGrid();
    nv::FilterDialog dialog;
    dialog.setViewGrid(grid.get());
    dialog.show();

    nv::FlexGrid &list = dialog.conditionList();
    // Setting the row in code is followed by a direct call of the click handler, which stands in
    // for the user's click. List rows count from 1 in the order of the grid's columns: row 1 is
    // cCusCode, row 3 iQuantity, row 4 dDate.
    auto select = [&](int row) {
        list.setRow(row);
        dialog.conditionRowClicked();
    };
    // A few conditions so that the list shows them.
    select(1);
    dialog.findChild<QLineEdit *>("txtText")->setText(QStringLiteral("C001"));
    click(dialog.findChild<QPushButton *>("cmdAdd"));
    select(3);
    auto *num = dialog.findChild<QComboBox *>("cboNumber");
    // The operator is set and its handler called before the values are entered, as a user would do
    // it. Both boxes are then filled, giving the bounds -5 and 10.
    num->setCurrentIndex(6);
    dialog.numberOperatorChosen();
    dialog.findChild<QLineEdit *>("txtNum1")->setText(QStringLiteral("-5"));
    dialog.findChild<QLineEdit *>("txtNum2")->setText(QStringLiteral("10"));
    click(dialog.findChild<QPushButton *>("cmdAdd"));
    select(4);
    auto *dat = dialog.findChild<QComboBox *>("cboDate");
    dat->setCurrentIndex(2);
    dialog.dateOperatorChosen();
    dialog.findChild<QDateEdit *>("date1")->setDate(QDate(2024, 1, 15));
    dialog.findChild<QDateEdit *>("date2")->setDate(QDate(2024, 3, 1));
    click(dialog.findChild<QPushButton *>("cmdAdd"));

    // Decides which editor is left up for the picture. What is entered here is not added to the
    // list, except for the first condition of wide.
    if (mode == QStringLiteral("text")) {
        select(2);
        dialog.findChild<QComboBox *>("cboText")->setCurrentIndex(2);
        dialog.findChild<QLineEdit *>("txtText")->setText(QStringLiteral("有限公司"));
    } else if (mode == QStringLiteral("date")) {
        select(4);
    } else if (mode == QStringLiteral("wide")) {
        // Dragged larger: the list takes the room; 为空 on a text column, its box off.
        dialog.resize(dialog.width() + 260, dialog.height() + 140);
        select(6);
        auto *text = dialog.findChild<QComboBox *>("cboText");
        // Looked up by its wording, so the choice does not hang on the operator's position in the
        // box.
        text->setCurrentIndex(text->findText(QStringLiteral("为空")));
        dialog.textOperatorChosen();
        click(dialog.findChild<QPushButton *>("cmdAdd"));
        // A second text column is selected after the add, so the picture shows the stored
        // condition in the list and an unfinished one in the editor.
        select(2);
        text->setCurrentIndex(text->findText(QStringLiteral("开头是")));
        dialog.textOperatorChosen();
        dialog.findChild<QLineEdit *>("txtText")->setText(QStringLiteral("诺凡"));
    } else if (mode == QStringLiteral("none")) {
        select(5);
    } else {
        // Takes number, range and any unknown word: all of them show the editor for iQuantity.
        select(3);
    }
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
