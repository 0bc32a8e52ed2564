// Decimals read from SQL Server show with their scale, as the SQLite path
// shows them, right-aligned in both grids; the edit grid is headed by the
// dictionary's captions.
#include "TdsViewFixture.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "tableview/TableView.h"

using namespace nv;

namespace {

class TdsGridRead : public test::TdsViewTest {};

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
    EXPECT_EQ(g.textMatrix(3, 1), "29962.40");
    EXPECT_EQ(g.textMatrix(4, 1), "100.00");
    EXPECT_EQ(g.textMatrix(5, 1), "");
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

} // namespace
