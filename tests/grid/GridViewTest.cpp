/*
 * Sends mouse and key events to a shown FlexGridView and checks what they do to the grid it holds,
 * to its signals and to the painted pixels. The fixture fills the grid and then shows the view;
 * the tests find cells with visualCellRect, send mouse events to the viewport, whose coordinates
 * those are, and read the result from view.grid(). Record n sits in row n + 3, below three header
 * rows, with row 2 and column 2 hidden.
 */
#include "grid/FlexGridView.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace nv;

namespace {

/// A shown view of 3 header rows (the type row hidden) over 1000 records.
class GridView : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(500, 300);
        FlexGrid &g = view.grid();
        g.setRedraw(false);
        g.setCols(4);
        g.setRows(0);
        for (int i = 0; i < 1000; ++i)
            g.addItem(QStringLiteral("%1\tname%1\tx\ty").arg(i));
        // The headers are inserted above the records while no row is fixed; setFixedRows(3)
        // follows once they are in place.
        g.setFixedRows(0);
        g.addItem(QString::fromUtf8("编号\t名称\t甲\t乙"), 0);
        g.addItem("id\tname\ta\tb", 1);
        g.addItem("int\ttext\tint\tint", 2);
        g.setRowHeight(2, 0);
        g.setFixedRows(3);
        g.setRowHeight(0, 300);
        g.setRowHeight(1, 300);
        g.setColWidth(2, 0);
        g.setRedraw(true);
        view.setAccessibleName("records");
        view.show();
        // Cell positions and grabs need a window that is really up; a failure here skips the test
        // body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QPoint centre(int row, int col) { return view.visualCellRect(row, col).center(); }

    FlexGridView view;
};

} // namespace

TEST_F(GridView, DoubleClickOnHeaderSetsMouseCell)
{
    int doubles = 0;
    QObject::connect(&view, &FlexGridView::doubleClicked, [&] {
        ++doubles;
        // Read inside the handler, as the windows do.
        EXPECT_EQ(view.grid().mouseRow(), 1);
        EXPECT_EQ(view.grid().mouseCol(), 3);
    });
    const QPoint p = centre(1, 3);
    // A null rectangle has its centre at (0, 0), so a null point would mean that the cell is not
    // on screen.
    ASSERT_FALSE(p.isNull());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(view.grid().row(), 3); // a header click does not move the current cell
    EXPECT_EQ(view.accessibleName(), "records");
}

TEST_F(GridView, ClickSelectsAndShiftExtends)
{
    int clicks = 0;
    QObject::connect(&view, &FlexGridView::clicked, [&] { ++clicks; });
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(5, 1));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(view.grid().row(), 5);
    EXPECT_EQ(view.grid().col(), 1);
    // Shift leaves the current cell at 5, 1 as the anchor and moves the far corner to 7, 3.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(7, 3));
    EXPECT_EQ(view.grid().row(), 5);
    EXPECT_EQ(view.grid().rowSel(), 7);
    EXPECT_EQ(view.grid().colSel(), 3);
    EXPECT_TRUE(view.grid().isSelected(6, 3));
    // Outside the cells: nothing under the mouse.
    EXPECT_EQ(view.cellAt(QPoint(499, 10)), std::make_pair(-1, -1));
}

TEST_F(GridView, KeysMoveTheCurrentCellSkippingHiddenColumnsAndScroll)
{
    std::vector<int> keys;
    QObject::connect(&view, &FlexGridView::keyDown, [&](int k) { keys.push_back(k); });
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Right); // column 2 is hidden
    EXPECT_EQ(view.grid().col(), 3);
    QTest::keyClick(&view, Qt::Key_Up); // stays below the fixed rows
    EXPECT_EQ(view.grid().row(), 3);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    // The last of 1000 records below 3 header rows: 3 + 999 = 1002.
    EXPECT_EQ(view.grid().row(), 1002);
    EXPECT_GT(view.grid().topRow(), 900);
    EXPECT_FALSE(view.visualCellRect(1002, 3).isEmpty());
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(keys.back(), int(Qt::Key_Return));
    EXPECT_EQ(std::count(keys.begin(), keys.end(), int(Qt::Key_Right)), 2);
}

TEST_F(GridView, PaintsFixedSelectedAndOutsideColours)
{
    view.grid().setRow(4);
    view.grid().setCol(1);
    const QImage img = view.viewport()->grab().toImage();
    EXPECT_EQ(img.pixelColor(centre(0, 0) + QPoint(0, -5)), FlexGridView::fixedColor());
    const QRect sel = view.visualCellRect(4, 1);
    // The sample points must miss text and grid lines, which would give another colour.
    EXPECT_EQ(img.pixelColor(sel.topLeft() + QPoint(2, 3)), FlexGridView::selectionColor());
    const QRect other = view.visualCellRect(5, 1);
    EXPECT_EQ(img.pixelColor(other.topLeft() + QPoint(2, 3)), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(img.width() - 2, img.height() / 2), QColor(Qt::white)); // beyond the last column
    // The hidden type row and column take no room.
    EXPECT_TRUE(view.visualCellRect(2, 0).isEmpty());
    EXPECT_TRUE(view.visualCellRect(3, 2).isEmpty());
    // bottom() is the last pixel inside a QRect, so + 1 means that row 3 starts right after row 1.
    EXPECT_EQ(view.visualCellRect(3, 0).top(), view.visualCellRect(1, 0).bottom() + 1);
}

TEST_F(GridView, DraggingAHeaderBorderResizesTheColumn)
{
    const QRect c0 = view.visualCellRect(0, 0);
    const QPoint border(c0.right() + 1, c0.center().y());
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, border);
    // A move has no button of its own; LeftButton among the held buttons is what makes it a drag.
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QMouseEvent move(QEvent::MouseMove, QPointF(border + QPoint(40, 0)),
                     view.viewport()->mapToGlobal(border + QPoint(40, 0)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, border + QPoint(40, 0));
    EXPECT_EQ(view.grid().colPixels(0), c0.width() + 40);
}

TEST_F(GridView, DraggingBelowTheRecordsExtendsAndScrolls)
{
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, centre(4, 0));
    const int top = view.grid().topRow();
    const QPoint below(centre(4, 0).x(), view.viewport()->height() + 5);
    // The pointer stays at one point below the viewport, so the repeated events have to carry
    // rowSel past 50, while row stays the anchor.
    for (int i = 0; i < 60; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(below), view.viewport()->mapToGlobal(below), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(view.grid().row(), 4);
    EXPECT_GT(view.grid().rowSel(), 50);
    EXPECT_GT(view.grid().topRow(), top);
    EXPECT_FALSE(view.visualCellRect(view.grid().rowSel(), 0).isEmpty());
}
