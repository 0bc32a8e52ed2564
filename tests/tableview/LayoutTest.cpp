// The table view's resize rules: the worked example, hidden members of the
// right-hand group, a very small window, and the window itself laid out.

#include "tableview/Layout.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace nv;

namespace {

// Builds the input for a window of W by H twips. The grid rectangle and the two strip widths are
// the sizes from before the resize, which the layout falls back on when a new size would be
// negative.
LayoutInput designInput(int W, int H)
{
    LayoutInput in;
    in.W = W;
    in.H = H;
    in.grid = QRect(150, 570, 16150, 4050);
    in.topWidth = in.bottomWidth = 16500;
    return in;
}

// The right-hand groups are placed from the right edge inwards, with 200 kept free at the edge and
// 120 between neighbours.
TEST(Layout, WorkedExample)
{
    const LayoutResult r = layoutTableView(designInput(16500, 5550));
    EXPECT_EQ(r.topStrip, QRect(0, 0, 16500, 570));
    EXPECT_EQ(r.tableLabelLeft, 2265);
    // 16500 - 200 - 1125 = 15175. Each further button of 1125 lies 1245 more to the left: 13930,
    // then 12685.
    EXPECT_EQ(r.columnsButtonLeft, 15175);
    EXPECT_EQ(r.filterButtonLeft, 13930);
    EXPECT_EQ(r.refreshButtonLeft, 12685);
    // The box is 1695 wide: 12685 - 120 - 1695 = 10870.
    EXPECT_EQ(r.captionModeBoxLeft, 10870);
    EXPECT_EQ(r.scriptButtonLeft, 15175);
    EXPECT_EQ(r.exportButtonLeft, 13930);
    // This button is 1365 wide, not 1125: 13930 - 120 - 1365 = 12445.
    EXPECT_EQ(r.journalButtonLeft, 12445); // the journal button left of the export button
    // An empty table label adds neither width nor gap, so the count starts at the label's own
    // left.
    EXPECT_EQ(r.rowCountLeft, 2265);       // the table label is empty
    // The top is 5550 - 570 - 360 = 4620, which is also where the grid ends: 570 + 4050.
    EXPECT_EQ(r.bottomStrip, QRect(0, 4620, 16500, 570));
    // The width is 16500 less 150 on the left and 200 on the right.
    EXPECT_EQ(r.viewGrid, QRect(150, 570, 16150, 4050));
    EXPECT_EQ(r.editGrid, r.viewGrid);
}

TEST(Layout, HiddenMembersGiveTheirPlaceToTheLeftNeighbour)
{
    LayoutInput in = designInput(16500, 5550);
    in.settingVisible = false;
    in.refreshVisible = false;
    in.selTableVisible = false;
    const LayoutResult r = layoutTableView(in);
    EXPECT_EQ(r.columnsButtonLeft, 15175);
    // The hidden button gives up its 15175 to the filter button, and the refresh button moves
    // along to 15175 - 120 - 1125 = 13930.
    EXPECT_EQ(r.filterButtonLeft, 15175);
    EXPECT_EQ(r.refreshButtonLeft, 13930);
    EXPECT_EQ(r.captionModeBoxLeft, 13930);
    // Without the table selection button the label moves from 2265 to 150.
    EXPECT_EQ(r.tableLabelLeft, 150);

    // The export button takes the script button's place when that is hidden;
    // the row count follows a table label of 2000 at a gap of 300.
    in = designInput(16500, 5550);
    in.execVisible = false;
    in.tablenameWidth = 2000;
    const LayoutResult e = layoutTableView(in);
    EXPECT_EQ(e.scriptButtonLeft, 15175);
    EXPECT_EQ(e.exportButtonLeft, 15175);
    // The journal button is measured from the export button's new place, so it moves right too:
    // 13690 instead of 12445.
    EXPECT_EQ(e.journalButtonLeft, 15175 - 1365 - 120);
    EXPECT_EQ(e.tableLabelLeft, 2265);
    // Now the label has a width, so its gap counts as well: 2265 + 2000 + 300 = 4565.
    EXPECT_EQ(e.rowCountLeft, 2265 + 2000 + 300);
}

TEST(Layout, VerySmallWindow)
{
    // Narrower than the group: negative lefts are allowed; the refused
    // widths and heights keep the previous values.
    const LayoutResult r = layoutTableView(designInput(300, 600));
    // Comes to -1025. The position is used as it is, not held at 0.
    EXPECT_EQ(r.columnsButtonLeft, 300 - 1125 - 200);
    EXPECT_EQ(r.exportButtonLeft, 300 - 1125 - 200 - 120 - 1125);
    EXPECT_EQ(r.journalButtonLeft, 300 - 1125 - 200 - 120 - 1125 - 120 - 1365);
    EXPECT_EQ(r.captionModeBoxLeft, 300 - 1125 - 200 - 3 * 120 - 2 * 1125 - 1695);
    EXPECT_EQ(r.bottomStrip.top(), 600 - 570 - 360);
    // The new width would be 300 - 350 = -50 and the height 600 - 570 - 360 - 570 = -900. Both are
    // refused, so the rectangle from the input comes back unchanged.
    EXPECT_EQ(r.viewGrid, QRect(150, 570, 16150, 4050));
    // A minimised window: nothing but positions change.
    const LayoutResult m = layoutTableView(designInput(-10, -10));
    EXPECT_EQ(m.topStrip.width(), 16500);
    EXPECT_EQ(m.viewGrid.height(), 4050);
    // Restored: right again.
    EXPECT_EQ(layoutTableView(designInput(16500, 5550)).viewGrid, QRect(150, 570, 16150, 4050));
}

using LayoutWindow = test::TableViewTest;

// A widget's geometry is relative to its parent, so a button's position counts from the strip it
// lies in, not from the window.
QRect twips(const QWidget *w)
{
    const QRect g = w->geometry();
    return QRect(pixelsToTwips(g.x()), pixelsToTwips(g.y()), pixelsToTwips(g.width()), pixelsToTwips(g.height()));
}

/// Equal up to the rounding of twips to whole pixels.
::testing::AssertionResult near(const QRect &actual, const QRect &expected)
{
    // One pixel expressed in twips is the allowance, applied to x, y, width and height separately
    // because each is rounded by itself.
    const int slack = pixelsToTwips(1);
    const bool ok = std::abs(actual.x() - expected.x()) <= slack && std::abs(actual.y() - expected.y()) <= slack &&
                    std::abs(actual.width() - expected.width()) <= slack &&
                    std::abs(actual.height() - expected.height()) <= slack;
    if (ok)
        return ::testing::AssertionSuccess();
    // The failure carries both rectangles, so a failed EXPECT_TRUE shows the numbers and not
    // merely false.
    return ::testing::AssertionFailure() << "(" << actual.x() << "," << actual.y() << " " << actual.width() << "x"
                                         << actual.height() << ") instead of (" << expected.x() << "," << expected.y()
                                         << " " << expected.width() << "x" << expected.height() << ")";
}

// Lays out a real window at the size of the worked example and compares its widgets with the same
// figures, one pixel off at most.
TEST_F(LayoutWindow, WindowFollowsTheRules)
{
    auto view = makeView();
    view->resize(twipsToPixels(16500), twipsToPixels(5550));
    view->show();
    view->applyLayout();
    auto child = [&](const char *name) { return view->findChild<QWidget *>(QString::fromUtf8(name)); };
    EXPECT_TRUE(near(twips(child("picToolTop")), QRect(0, 0, 16500, 570)));
    EXPECT_TRUE(near(twips(child("picToolBotton")), QRect(0, 4620, 16500, 570)));
    EXPECT_TRUE(near(twips(child("grdTableData")), QRect(150, 570, 16150, 4050)));
    EXPECT_TRUE(near(twips(child("DataGrid")), QRect(150, 570, 16150, 4050)));
    EXPECT_TRUE(near(twips(child("cmdSetting")), QRect(15175, 120, 1125, 300)));
    // At 96 dpi a pixel is 15 twips, hence the tolerance of 15.
    EXPECT_NEAR(twips(child("cmdFilter")).left(), 13930, 15);
    EXPECT_NEAR(twips(child("cmdRefresh")).left(), 12685, 15);
    EXPECT_TRUE(near(twips(child("cboZYW")), QRect(10870, 120, 1695, 300)));
    EXPECT_TRUE(near(twips(child("cmdExecSQL")), QRect(15175, 120, 1125, 300)));
    EXPECT_TRUE(near(twips(child("cmdExport")), QRect(13930, 120, 1125, 300)));
    // The filter button in the top strip has the same left, 13930, and positions are relative to
    // the parent, so the strip has to be checked separately.
    EXPECT_EQ(child("cmdExport")->parentWidget(), child("picToolBotton"));
    EXPECT_TRUE(near(twips(child("cmdJournal")), QRect(12445, 120, 1365, 300)));
    EXPECT_EQ(child("cmdJournal")->parentWidget(), child("picToolBotton"));
    // Its right edge plus a gap of 300 gives the table label's left: 600 + 1365 + 300 = 2265.
    EXPECT_TRUE(near(twips(child("CmdSelTable")), QRect(600, 120, 1365, 300)));
    EXPECT_TRUE(near(twips(child("cmdCharge")), QRect(120, 120, 1365, 300)));
    EXPECT_TRUE(near(twips(child("imgLogo")), QRect(120, 120, 300, 300)));
    EXPECT_NEAR(twips(child("lblTablename")).left(), 2265, 15);
    EXPECT_NEAR(twips(child("lblTablename")).top(), 180, 15);

    // Very small, then back: no message, right again.
    view->resize(10, 10);
    // The height left over is negative at this size, so the grid keeps its earlier 4050 and can
    // grow back correctly from it.
    EXPECT_NEAR(twips(child("grdTableData")).height(), 4050, 15);
    view->resize(twipsToPixels(16500), twipsToPixels(5550));
    EXPECT_TRUE(near(twips(child("grdTableData")), QRect(150, 570, 16150, 4050)));
    EXPECT_TRUE(seam.messages.empty());
}

TEST_F(LayoutWindow, ControlsAndEditToggle)
{
    auto view = makeView();
    auto *charge = view->findChild<QPushButton *>(QStringLiteral("cmdCharge"));
    ASSERT_NE(charge, nullptr);
    EXPECT_EQ(charge->text(), QStringLiteral("修改数据(&C)"));
    EXPECT_EQ(charge->palette().color(QPalette::Button), TableView::activeBorderColour());
    // isHidden reads the widget's own flag, so this holds without the window being on the screen;
    // isVisible would also depend on the parent.
    EXPECT_TRUE(view->editGrid().isHidden());
    EXPECT_FALSE(view->viewGridView().isHidden());
    view->toggleEditMode();
    // The caption names what the next press does, so it changes together with the colour and with
    // the grid on show.
    EXPECT_EQ(charge->text(), QStringLiteral("取消修改(&C)"));
    EXPECT_EQ(charge->palette().color(QPalette::Button), TableView::activeCaptionTextColour());
    EXPECT_FALSE(view->editGrid().isHidden());
    EXPECT_TRUE(view->viewGridView().isHidden());
    // Edit mode survives a reload.
    view->refresh();
    EXPECT_TRUE(view->isEditMode());
    // Leaves edit mode again, which must bring back the first caption and hide the edit grid.
    view->toggleEditMode();
    EXPECT_EQ(charge->text(), QStringLiteral("修改数据(&C)"));
    EXPECT_TRUE(view->editGrid().isHidden());

    struct Named {
        const char *name, *caption;
    } buttons[] = {{"CmdSelTable", "选择数据表(&T)"}, {"cmdRefresh", "刷新(&R)"}, {"cmdFilter", "过滤(&L)"},
                   {"cmdSetting", "设置(&S)"},        {"cmdExecSQL", "脚本(&Q)"}, {"cmdExport", "导出(&E)"}};
    for (const Named &b : buttons) {
        auto *w = view->findChild<QPushButton *>(QString::fromUtf8(b.name));
        ASSERT_NE(w, nullptr) << b.name;
        // text() returns the caption with its & mark, so the shortcut letters are checked along
        // with the words.
        EXPECT_EQ(w->text(), QString::fromUtf8(b.caption));
    }
    auto *box = view->findChild<QComboBox *>(QStringLiteral("cboZYW"));
    EXPECT_EQ(box->toolTip(), QStringLiteral("选择查询方式"));
    EXPECT_FALSE(box->isEditable()); // a list to choose from, no typing
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), QStringLiteral("中文"));
    EXPECT_EQ(view->palette().color(QPalette::Window), QColor(250, 250, 250));
    EXPECT_TRUE(view->windowTitle().isEmpty());
    EXPECT_EQ(view->findChild<QLabel *>(QStringLiteral("imgLogo"))->toolTip(),
              QStringLiteral("诺凡软件工作室：维护服务"));
}

} // namespace

namespace {

TEST_F(LayoutWindow, DoubleClickOnAHeaderSorts)
{
    auto view = makeView();
    view->resize(1000, 500);
    view->show();
    FlexGridView &grid = view->viewGridView();
    FlexGrid &g = view->viewGrid();
    const QRect record = grid.visualCellRect(3, 1);
    // An empty rectangle would send the click to a meaningless point, so the test stops here
    // instead.
    ASSERT_FALSE(record.isEmpty());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, record.center());
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("编号")); // a record row: nothing
    const QRect header = grid.visualCellRect(1, 1);        // the field-name row
    ASSERT_FALSE(header.isEmpty());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, header.center());
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("编号↓")); // the mark goes on the caption row
    // The first double click sorts downwards: of A01 to A03, A03 comes to row 3, the first record
    // below the three header rows.
    EXPECT_EQ(g.textMatrix(3, 1), QStringLiteral("A03"));
    // Clicking the caption row instead of the field-name row turns the same sort round, so both
    // header rows act on one order per column.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.visualCellRect(0, 1).center());
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("编号↑"));
    EXPECT_EQ(g.textMatrix(3, 1), QStringLiteral("A01"));
}

} // namespace
