// The table view on the PostgreSQL test server through psqlODBC (the ODBC
// path that reaches SQL Server): load with captions, edit write-back, a
// conflicting edit, and a changing script that runs once.

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "session/Session.h"
#include "support/TestEnv.h"
#include "tableview/ScriptWindow.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"

#include <QPlainTextEdit>

using namespace nv;

namespace {

class PostgresView : public test::PostgresTableTest {
protected:
    // The rows are given as SQL value lists: the doubled quote in 'O''Neil' reads back as O'Neil,
    // and the quantities 10, 20 and 30 feed the sum checked after the script.
    PostgresView()
        : PostgresTableTest(QStringLiteral("nv_tv"),
                            QStringLiteral("(1, '螺丝', 10), (2, 'O''Neil', 20), (3, '垫片', 30)"))
    {
    }
    QString pgScalar(const QString &sql)
    {
        ResultSet rs;
        rs.open(sql, session->accountSet.get());
        return rs.recordCount() ? rs.textAt(0, 0) : QStringLiteral("<none>");
    }
};

TEST_F(PostgresView, LoadEditConflictAndScript)
{
    auto view = makeView(); // Accinformation is not on this server: reported, grid empty
    EXPECT_EQ(seam.messages.size(), 1u);
    seam.messages.clear();
    view->setTableName(table);
    view->setCondition(QStringLiteral(" order by id"));
    ASSERT_TRUE(view->loadTableData()) << seam.lastText().toStdString();
    FlexGrid &g = view->viewGrid();
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("名称"));
    // Three header rows come first, so row 4 is the second record, id 2; this relies on the order
    // by above.
    EXPECT_EQ(g.textMatrix(4, 1), QStringLiteral("O'Neil"));

    view->toggleEditMode();
    EditGrid &edit = view->editGrid();
    // The edit model counts records from 0 without header rows, so index (0, 1) is the name of id
    // 1. The change is written when the current cell moves to another row.
    ASSERT_TRUE(edit.model()->setData(edit.model()->index(0, 1), QStringLiteral("螺丝钉")));
    edit.setCurrentIndex(edit.model()->index(1, 1));
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(pgScalar("select cname from " + table + " where id = 1"), QStringLiteral("螺丝钉"));

    // Changes id 2 behind the grid's back: the grid still holds 20 while the server has 99, so the
    // next edit of that row conflicts.
    session->accountSet->execute("update " + table + " set iqty = 99 where id = 2");
    ASSERT_TRUE(edit.model()->setData(edit.model()->index(1, 2), QStringLiteral("21")));
    edit.setCurrentIndex(edit.model()->index(2, 2));
    ASSERT_EQ(seam.messages.size(), 1u);
    // The refused row stays pending, and the server keeps 99 instead of taking 21.
    EXPECT_EQ(edit.gridModel().pendingRow(), 1);
    EXPECT_EQ(pgScalar("select iqty from " + table + " where id = 2"), QStringLiteral("99"));
    // Drops the refused edit before edit mode is left.
    edit.gridModel().cancelRow();
    view->toggleEditMode();
    seam.messages.clear();

    runScript(*view, "update " + table + " set iqty = iqty + 1");
    // 10 + 99 + 30, plus 1 for each of the three rows, gives 142; a script run twice would give
    // 145.
    EXPECT_EQ(pgScalar("select sum(iqty) from " + table), QStringLiteral("%1").arg(10 + 99 + 30 + 3));
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.lastText(), QStringLiteral("脚本已执行，没有返回数据行；3 行数据被修改。"));
}

} // namespace
