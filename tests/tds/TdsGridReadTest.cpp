// Decimals read from SQL Server show with their scale, as the SQLite path
// shows them, right-aligned in both grids; the edit grid is headed by the
// dictionary's captions.
#include "TdsViewFixture.h"
#include "db/ResultSet.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "tableview/TableView.h"

#include <QTest>

using namespace nv;

namespace {

class TdsGridRead : public test::TdsViewTest {};

// Checks the same amount first in the read grid, then in the edit grid's model after the mode is
// switched. The second row holds whole numbers, where a lost scale would show, and the third holds
// nulls.
TEST_F(TdsGridRead, DecimalsKeepTheirScaleAsOnSqlite)
{
    makeTable("GL_Amounts", "iId int primary key, mAmount decimal(18,2), nRate numeric(9,4), mMoney money",
              {"(1, 29962.40, 0.5, 12.5)", "(2, 100, 1, 3)", "(3, null, 2.25, null)"},
              {"iId 编号 int", "mAmount 金额 decimal(18,2)", "nRate 汇率 numeric(9,4)", "mMoney 余额 money"});
    auto view = makeView();
    seam.messages.clear(); // the default table is not on this server
    view->setTableName(QStringLiteral("GL_Amounts"));
    view->setCondition(QStringLiteral(" order by iId"));
    ASSERT_TRUE(view->loadTableData()) << seam.lastText().toStdString();
    const FlexGrid &g = view->viewGrid();
    // Data starts at row 3 of this grid, so iId 1 is at 3 and the null amount of iId 3 at 5; the
    // edit grid's model below counts the same rows from 0.
    EXPECT_EQ(g.textMatrix(3, 1), "29962.40");
    EXPECT_EQ(g.textMatrix(4, 1), "100.00");
    EXPECT_EQ(g.textMatrix(5, 1), "");
    // The scale pads the text: 0.5 in numeric(9,4) reads 0.5000, and money carries four decimals,
    // so 12.5 reads 12.5000.
    EXPECT_EQ(g.textMatrix(3, 2), "0.5000");
    EXPECT_EQ(g.textMatrix(3, 3), "12.5000");
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(g.isNumberColumn(c)) << c;

    view->toggleEditMode();
    const QAbstractItemModel &m = *view->editGrid().model();
    EXPECT_EQ(m.index(0, 1).data().toString(), "29962.40");
    EXPECT_TRUE(Qt::Alignment(m.index(0, 1).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("金额\nmAmount"));
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), "mAmount");
}

// Tries the clearing keys on the identity, computed and timestamp columns, where no edit may
// begin, then on cName, and reads the stored values back through SQL.
TEST_F(TdsGridRead, DeleteAndCtrl0LeaveTheColumnsTheServerFills)
{
    makeTable("GL_Filled", "iId int identity primary key, cName nvarchar(20), cFull as (cName), ts timestamp", {},
              {"iId 编号 int", "cName 名称 nvarchar", "cFull 全称 nvarchar", "ts 时间戳 timestamp"});
    exec({"insert into GL_Filled (cName) values (N'甲')", "insert into GL_Filled (cName) values (N'乙')"});
    auto view = makeView();
    seam.messages.clear();
    view->setTableName(QStringLiteral("GL_Filled"));
    view->setCondition(QStringLiteral(" order by iId"));
    ASSERT_TRUE(view->loadTableData()) << seam.lastText().toStdString();
    view->toggleEditMode();
    EditGrid &edit = view->editGrid();
    const struct {
        int col;
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
    } keys[] = {{0, Qt::ControlModifier, Qt::Key_0},
                {2, Qt::NoModifier, Qt::Key_Delete},
                {2, Qt::ControlModifier, Qt::Key_0},
                {3, Qt::ControlModifier, Qt::Key_0}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.col);
        edit.setCurrentIndex(edit.model()->index(0, k.col));
        QTest::keyClick(&edit, k.key, k.modifiers);
        // -1 means no row is waiting to be written, so the key started no edit.
        EXPECT_EQ(edit.gridModel().pendingRow(), -1);
    }
    // The column the user may write takes both.
    edit.setCurrentIndex(edit.model()->index(1, 1));
    // Delete goes to the second row and Ctrl+0 to the first, each submitted on its own, so their
    // results can be told apart below.
    QTest::keyClick(&edit, Qt::Key_Delete);
    ASSERT_TRUE(edit.submitPending()) << seam.lastText().toStdString();
    edit.setCurrentIndex(edit.model()->index(0, 1));
    QTest::keyClick(&edit, Qt::Key_0, Qt::ControlModifier);
    ASSERT_TRUE(edit.submitPending()) << seam.lastText().toStdString();
    ResultSet rs;
    rs.open("select cName from GL_Filled order by iId", &conn());
    // Ctrl+0 stored Null in the first row, Delete an empty string in the second. toString() gives
    // "" for Null as well, hence the separate isNull() check.
    EXPECT_TRUE(rs.value(0).isNull());
    rs.move(1);
    EXPECT_EQ(rs.value(0).toString(), "");
    EXPECT_FALSE(rs.value(0).isNull());
}

} // namespace
