// Shows a FlexGridView laid out as the table view's grid: a Chinese caption
// row, a field-name row, a hidden type row, records below, a hidden column,
// a hidden record and a header sort mark. Used for screenshots of the grid.
#include "filter/HeaderSort.h"
#include "grid/FlexGridView.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Norvane grid"));
    auto *view = new nv::FlexGridView(&window);
    view->setObjectName(QStringLiteral("grdTableData"));
    view->setAccessibleName(QStringLiteral("grdTableData"));
    nv::FlexGrid &g = view->grid();
    g.setRedraw(false);
    g.setCols(6);
    g.setRows(0);
    const char *names[] = {"北京用友软件", "上海商贸公司", "广州贸易行", "深圳科技", "Acme Trading", "杭州电子"};
    for (int i = 0; i < 40; ++i)
        g.addItem(QStringLiteral("%1\t%2\t%3\t%4\t2024-0%5-1%6\t%7")
                      .arg(QString::number(1000 + i * 37 % 101), QString::fromUtf8(names[i % 6]))
                      .arg((i * 53) % 997)
                      .arg(i % 3 ? QString::fromUtf8("备注") : QStringLiteral("—"))
                      .arg(1 + i % 9)
                      .arg(i % 10)
                      .arg(i % 2 ? QString::fromUtf8("已审核") : QString::fromUtf8("未审核")));
    g.setFixedRows(0);
    g.addItem(QString::fromUtf8("客户编码\t客户名称\t信用额度\t备注\t建档日期\t状态"), 0);
    g.addItem(QStringLiteral("cCusCode\tcCusName\tiCusCreLine\tcMemo\tdCusDevDate\tcState"), 1);
    g.addItem(QStringLiteral("nvarchar\tnvarchar\tint\tnvarchar\tdatetime\tnvarchar"), 2);
    g.setRowHeight(0, 300);
    g.setRowHeight(1, 300);
    g.setRowHeight(2, 0); // the type row is never shown
    g.setFixedRows(3);
    g.setColWidth(0, 1200);
    g.setColWidth(1, 1800);
    g.setColWidth(2, 1400);
    g.setColWidth(3, 0); // a hidden column
    g.setColWidth(4, 1500);
    g.setColWidth(5, 1000);
    g.setRowHeight(5, 0); // a hidden record
    g.setRedraw(true);
    // A double-click on the caption of 信用额度: sorted descending, marked "↓".
    g.setMouseCell(0, 2);
    nv::sortGridByHeader(g);
    g.setRow(6);
    g.setCol(1);
    g.setRowSel(8);
    g.setColSel(2);
    window.setCentralWidget(view);
    window.resize(1000, 600);
    window.move(40, 40);
    window.show();
    return app.exec();
}
