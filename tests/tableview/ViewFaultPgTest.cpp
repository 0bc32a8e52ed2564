// The table view when the PostgreSQL server ends its session: during a
// reload (reported, the next 刷新 works without a new login: the case shared
// with the TDS server, ViewLinkLostCases.h) and when an edited row is
// written on leaving edit mode (reported, the edit kept, nothing written
// until the user tries again).

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "session/Session.h"
#include "support/TestEnv.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"
#include "tableview/ViewLinkLostCases.h"

using namespace nv;

// At global scope: the shared case's test name carries the name of its fixture.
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

    // The shared case: the link breaks when the server ends the session; the
    // next statement opens a new one at once.
    QString viewTable() const { return table; }
    static QString firstText() { return QStringLiteral("螺丝"); }
    static constexpr int narrowRows = 2, wideRows = 3;
    static QString wideCondition() { return QStringLiteral(" order by id"); }
    void breakLink() { endSession(); }
    void whileBroken(TableView &view) { EXPECT_EQ(view.viewGrid().textMatrix(0, 1), QStringLiteral("名称")); }
    void mendLink() {}

    Connection admin;
};

namespace nv::test {
INSTANTIATE_TYPED_TEST_SUITE_P(Postgres, ViewLinkLost, ViewFaultPg);
} // namespace nv::test

// An edit written when edit mode is left, after the session ended: reported,
// the edit kept where the user can try again or drop it; 刷新 waits for the
// row, and the user's next try writes it once.
TEST_F(ViewFaultPg, EditAfterTheSessionEndedIsKeptAndWrittenOnce)
{
    auto view = makeView(); // the default table is not on this server
    seam.messages.clear();
    view->setTableName(table);
    view->setCondition(QStringLiteral(" order by id"));
    ASSERT_TRUE(view->loadTableData()) << seam.lastText().toStdString();
    FlexGrid &g = view->viewGrid();
    ASSERT_EQ(g.rows(), 6);
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("名称"));

    view->toggleEditMode();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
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
