// The table view on SQL Server tables: a table whose name is not a regular
// identifier opens from the picker's name, its rows show as SQL Server's
// tools show them, and edit mode is offered and writes.
#include "TdsViewFixture.h"
#include "db/ResultSet.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "session/Session.h"
#include "support/EditGridDriver.h"
#include "tableview/ScriptWindow.h"
#include "tableview/TableView.h"

#include <QAccessible>
#include <QTest>

using namespace nv;

namespace {

class TdsView : public test::TdsViewTest {};

TEST_F(TdsView, ATableNamedWithABlankOpensShowsAndEdits)
{
    makeTable(
        "Order Details",
        "OrderID int primary key, ProductName nvarchar(40), UnitPrice money, Discount real, Rate float, "
        "Picture image, Code varbinary(8)",
        {"(10248, N'奶酪', 14.0000, 0.15, 0.05, 0x151C2F00020000000D000E0014002100FFFFFFFF4269746D617020496D616765"
         "0050614272757368000000000000000000, 0x0102FF)",
         "(10249, N'豆腐', 9.8000, 0, 1e300, null, null)"},
        {"OrderID 订单号 int", "ProductName 产品 nvarchar", "UnitPrice 单价 money", "Discount 折扣 real",
         "Rate 比率 float", "Picture 图片 image", "Code 代码 varbinary"});
    auto view = makeView();
    seam.messages.clear(); // the default table is not on this server
    view->setTableName(QStringLiteral("Order Details"));
    view->setCondition(QStringLiteral(" order by OrderID"));
    ASSERT_TRUE(view->loadTableData()) << seam.lastText().toStdString();
    FlexGrid &g = view->viewGrid();
    ASSERT_EQ(g.rows(), 5);
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("产品"));
    EXPECT_EQ(g.textMatrix(3, 1), QStringLiteral("奶酪"));
    EXPECT_EQ(g.textMatrix(3, 2), "14.0000");
    EXPECT_EQ(g.textMatrix(3, 3), "0.15");
    EXPECT_EQ(g.textMatrix(3, 4), "0.05");
    EXPECT_EQ(g.textMatrix(4, 4), "1e+300");
    EXPECT_EQ(g.textMatrix(3, 5),
              QStringLiteral("0x151C2F00020000000D000E0014002100FFFFFFFF4269746D617020496D616765…（共 49 字节）"));
    EXPECT_EQ(g.textMatrix(3, 6), "0x0102FF");
    EXPECT_EQ(g.textMatrix(4, 6), "");
    EXPECT_TRUE(g.isNull(4, 6));
    // Assistive tools read what the grid paints.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&view->viewGridView());
    ASSERT_TRUE(a && a->tableInterface());
    // The records are the table's rows (the header rows are its column headers).
    EXPECT_EQ(a->tableInterface()->rowCount(), g.rows() - g.fixedRows());
    for (int r = g.fixedRows(); r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c) {
            QAccessibleInterface *cell = a->tableInterface()->cellAt(r - g.fixedRows(), c);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->text(QAccessible::Name), g.textMatrix(r, c)) << r << "," << c;
        }

    view->resize(1000, 500);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->toggleEditMode();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    test::EditGridDriver drive(view->editGrid());
    EXPECT_EQ(drive.shown(1, 4), "1e+300");
    EXPECT_EQ(drive.shown(0, 5), g.textMatrix(3, 5));
    ASSERT_TRUE(drive.typeInto(0, 3, "0.25"));
    drive.leaveTo(1);
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(scalar("select Discount from [Order Details] where OrderID = 10248"), "0.25");
    EXPECT_EQ(scalar("select Rate from [Order Details] where OrderID = 10248"), "0.05");

    // The script window starts from the same table, written as the server reads it.
    seam.onDialog = [](QDialog &d) {
        auto *w = dynamic_cast<ScriptWindow *>(&d);
        EXPECT_NE(w, nullptr);
        if (w) {
            EXPECT_EQ(w->scriptText(), QStringLiteral("select * from [Order Details] where 1=1  order by OrderID"));
        }
        return int(QDialog::Rejected);
    };
    view->toggleEditMode();
    view->openScriptWindow();
}

} // namespace
