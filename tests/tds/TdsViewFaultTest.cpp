// The table view when its SQL Server stops: the rows read before are shown
// and said to be partial, an edit that cannot be written stays in the grid,
// and once the server runs again the next write and load work on the same
// connection; and the broken link of 刷新 (the case shared with PostgreSQL,
// tableview/ViewLinkLostCases.h).
#include "TdsOwnServer.h"
#include "TdsViewFixture.h"
#include "db/Connection.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "session/Session.h"
#include "support/EditGridDriver.h"
#include "tableview/TableView.h"
#include "tableview/ViewLinkLostCases.h"

#include <QTest>

using namespace nv;
using namespace nv::test;

namespace {

class TdsViewFault : public TdsViewTest {};

TEST_F(TdsViewFault, TheServerStopsDuringALoadAndBeforeAWrite)
{
    NV_REQUIRE_TDS_SCRIPT();
    OwnTdsServer server;
    ASSERT_TRUE(server.ok());
    QString account;
    ASSERT_NO_THROW(account = server.makeBigTable());
    session->accountSet = std::make_unique<Connection>();
    session->accountSet->open(account);
    auto view = makeView();
    view->resize(1000, 500);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    seam.messages.clear(); // the default table is not there
    view->setTableName(QStringLiteral("big"));

    // A write while the server is away fails; the edit stays where it was typed.
    view->setCondition(QStringLiteral(" And (id<=10) order by id"));
    ASSERT_TRUE(view->loadTableData());
    view->toggleEditMode();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EditGridDriver drive(view->editGrid());
    ASSERT_TRUE(drive.typeInto(0, 1, QStringLiteral("改过")));
    ASSERT_TRUE(server.stop());
    drive.leaveTo(1);
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(view->editGrid().gridModel().pendingRow(), 0);
    EXPECT_EQ(drive.shown(0, 1), QStringLiteral("改过"));
    // Back: the user's next try writes the row, once, on the same connection.
    ASSERT_TRUE(server.start());
    drive.leaveTo(1);
    EXPECT_EQ(seam.messages.size(), 1u) << seam.lastText().toStdString();
    EXPECT_EQ(view->editGrid().gridModel().pendingRow(), -1);
    view->toggleEditMode();

    // The server stops during a load: the rows read are shown, said to be partial.
    seam.messages.clear();
    view->setCondition(QStringLiteral(" order by id"));
    bool stopped = false;
    AtRows progress(3000, [&] { stopped = server.stop(); });
    view->setLoadProgress(&progress);
    ASSERT_TRUE(view->loadTableData());
    view->setLoadProgress(nullptr);
    ASSERT_TRUE(stopped);
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().startsWith(QStringLiteral("读取数据时与服务器的连接断开了，只显示了已经读出的")))
        << seam.lastText().toStdString();
    EXPECT_TRUE(view->rowCountText().contains(QStringLiteral("（只显示了部分数据：连接已断开）")))
        << view->rowCountText().toStdString();
    const FlexGrid &g = view->viewGrid();
    EXPECT_GT(g.rows(), 3000);
    EXPECT_LT(g.rows(), 3 + 100000);
    EXPECT_EQ(g.textMatrix(3, 1), QStringLiteral("改过"));

    // Back again: the next load reads every row.
    ASSERT_TRUE(server.start());
    seam.messages.clear();
    view->refresh();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(g.rows(), 3 + 100000);
    EXPECT_EQ(g.textMatrix(4, 1), QString(50, u'x'));
}

} // namespace

/// The table view on a TDS server of the test's own (database faults, table
/// big), for the case shared with PostgreSQL (tableview/ViewLinkLostCases.h):
/// the link breaks when the server stops, and stays broken until it starts.
/// At global scope: the shared case's test name carries the name of its fixture.
class TdsLinkLost : public TdsViewTest {
protected:
    void SetUp() override
    {
        TdsViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        NV_REQUIRE_TDS_SCRIPT();
        QString account;
        startWithBigTable(server, account);
        if (HasFatalFailure())
            return;
        session->accountSet = std::make_unique<Connection>();
        session->accountSet->open(account);
    }

    static QString viewTable() { return QStringLiteral("big"); }
    static QString firstText() { return QString(50, u'x'); }
    static constexpr int narrowRows = 10, wideRows = 20;
    static QString wideCondition() { return QStringLiteral(" And (id<=20) order by id"); }
    void breakLink() { ASSERT_TRUE(server->stop()); }
    void mendLink() { ASSERT_TRUE(server->start()); }
    /// Still away: the next command (another filter) tries once more, says so
    /// again, keeps the rows and the filter they were read with.
    void whileBroken(TableView &view)
    {
        seam.messages.clear();
        view.setCondition(QStringLiteral(" And (id<=5) order by id"));
        view.refresh();
        ASSERT_EQ(seam.messages.size(), 1u);
        EXPECT_TRUE(seam.lastText().contains(QStringLiteral("与服务器的连接已断开"))) << seam.lastText().toStdString();
        EXPECT_EQ(view.viewGrid().rows(), 3 + 10);
        EXPECT_EQ(view.shownCondition(), QStringLiteral(" And (id<=10) order by id"));
    }

    std::unique_ptr<OwnTdsServer> server;
};

namespace nv::test {
INSTANTIATE_TYPED_TEST_SUITE_P(Tds, ViewLinkLost, TdsLinkLost);
} // namespace nv::test
