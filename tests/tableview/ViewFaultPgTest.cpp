// The table view when the PostgreSQL server ends its session: during a
// reload (reported, the next 刷新 works without a new login) and when an
// edited row is written on leaving edit mode (reported, the edit kept,
// nothing written until the user tries again).

#include "session/Session.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "db/ResultSet.h"
#include "support/TestEnv.h"
#include "tableview/TableViewFixture.h"
#include "tableview/TableView.h"

using namespace nv;

namespace {

class ViewFaultPg : public test::PostgresTableTest {
protected:
    ViewFaultPg()
        : PostgresTableTest(QStringLiteral("nv_fault"),
                            QStringLiteral("(1, '螺丝', 10), (2, '垫片', 20), (3, '螺母', 30)"))
    {
    }
    void SetUp() override
    {
        PostgresTableTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            admin.open(test::postgresOdbcString());
    }
    void endSession()
    {
        ResultSet pid;
        pid.open("select pg_backend_pid()", session->accountSet.get());
        ResultSet rs;
        rs.open(QStringLiteral("select pg_terminate_backend(%1, 10000)").arg(pid.textAt(0, 0)), &admin);
    }
    QString stored(const QString &sql)
    {
        ResultSet rs;
        rs.open(sql, &admin);
        return rs.recordCount() ? rs.textAt(0, 0) : QStringLiteral("<none>");
    }
    Connection admin;
};

} // namespace

TEST_F(ViewFaultPg, SessionEndedDuringAReloadAndBeforeAWrite)
{
    auto view = makeView(); // the default table is not on this server
    seam.messages.clear();
    view->setTableName(table);
    view->setCondition(QStringLiteral(" order by id"));
    ASSERT_TRUE(view->loadTableData()) << seam.lastText().toStdString();
    FlexGrid &g = view->viewGrid();
    ASSERT_EQ(g.rows(), 6);

    // 刷新 after the server ended the session: the broken link is named, the
    // driver's cause under it, and the rows read before stay.
    endSession();
    view->refresh();
    ASSERT_EQ(seam.messages.size(), 1u);
    std::cout << "  reload: " << seam.lastText().toStdString() << "\n";
    EXPECT_TRUE(seam.lastText().startsWith(QStringLiteral("与服务器的连接已断开"))) << seam.lastText().toStdString();
    EXPECT_TRUE(seam.lastText().contains(QStringLiteral("\r\n")));
    ASSERT_EQ(g.rows(), 6);
    EXPECT_EQ(g.textMatrix(3, 1), QStringLiteral("螺丝"));
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("名称"));
    // Marked dropped, not opened again at once: the next statement opens it first.
    EXPECT_TRUE(session->accountSet->isDropped());
    // The next 刷新 works on the same connection.
    seam.messages.clear();
    view->refresh();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    ASSERT_EQ(g.rows(), 6);
    EXPECT_EQ(g.textMatrix(3, 1), QStringLiteral("螺丝"));

    // An edit written when edit mode is left, after the session ended.
    view->toggleEditMode();
    EditGrid &edit = view->editGrid();
    ASSERT_TRUE(edit.model()->setData(edit.model()->index(0, 1), QStringLiteral("螺丝钉")));
    endSession();
    view->toggleEditMode();
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(view->isEditMode()); // stays where the user can try again or drop the edit
    EXPECT_EQ(edit.gridModel().pendingRow(), 0);
    EXPECT_EQ(stored("select cname from " + table + " where id = 1"), QStringLiteral("螺丝"));
    // 刷新 waits for the row: the user's next try writes it once, then the view reloads.
    view->refresh();
    EXPECT_EQ(seam.messages.size(), 1u) << seam.lastText().toStdString();
    EXPECT_EQ(edit.gridModel().pendingRow(), -1);
    EXPECT_EQ(stored("select cname from " + table + " where id = 1"), QStringLiteral("螺丝钉"));
    EXPECT_EQ(stored("select count(*) from " + table), "3");
    view->toggleEditMode();
    EXPECT_FALSE(view->isEditMode());
    EXPECT_EQ(g.textMatrix(3, 1), QStringLiteral("螺丝钉"));
}
