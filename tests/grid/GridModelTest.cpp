/*
 * Exercises the grid's model through its public calls, with no view on screen: shape and fixed
 * rows, cell text, sizes, selection, change signals, cell rectangles and sorting. A test builds a
 * small FlexGrid, makes a few calls and reads the state back; the table-driven ones start a fresh
 * grid for each case, so cases do not depend on one another. Call order matters in the setups:
 * resizing can change the fixed rows, and setting the current row or column resets that side of
 * the selection.
 */
#include "grid/FlexGrid.h"

#include <gtest/gtest.h>

using nv::FlexGrid;

namespace {

/// Column c of every row as one list, for comparing whole grids.
QStringList column(const FlexGrid &g, int c)
{
    QStringList out;
    for (int r = 0; r < g.rows(); ++r)
        out << g.textMatrix(r, c);
    return out;
}

} // namespace

TEST(GridModel, StartsAsTwoByTwoWithOneFixedRow)
{
    FlexGrid g;
    EXPECT_EQ(g.rows(), 2);
    EXPECT_EQ(g.cols(), 2);
    EXPECT_EQ(g.fixedRows(), 1);
    EXPECT_EQ(g.row(), 1);
    EXPECT_EQ(g.colWidth(0), -1);
    EXPECT_EQ(g.rowHeight(0), FlexGrid::DefaultRowHeight);
}

struct FixedRowsCase {
    int rows;
    int fixed;
    int wantRows;
    int lastRowHeight; // height of the last row afterwards
};

class GridFixedRows : public ::testing::TestWithParam<FixedRowsCase> {};

TEST_P(GridFixedRows, FixedRowsStayBelowRowCount)
{
    const auto p = GetParam();
    FlexGrid g;
    // A new grid has one fixed row; clearing it first lets each case set its row count, 0
    // included, with no fixed rows in play.
    g.setFixedRows(0);
    g.setRows(p.rows);
    g.setFixedRows(p.fixed);
    EXPECT_EQ(g.fixedRows(), p.fixed);
    EXPECT_EQ(g.rows(), p.wantRows);
    EXPECT_EQ(g.rowHeight(g.rows() - 1), p.lastRowHeight);
    EXPECT_GE(g.row(), p.fixed);
}

// The row count becomes at least fixed + 1: 3 rows with 3 fixed give 4, 1 with 1 gives 2, and 5
// with 3 stay 5. Height 0 marks a last row that was added, the default height one that was there
// before.
INSTANTIATE_TEST_SUITE_P(Cases, GridFixedRows,
                         ::testing::Values(FixedRowsCase{3, 3, 4, 0}, // all fixed: empty hidden row below
                                           FixedRowsCase{0, 3, 4, 0}, // empty grid: rows made first
                                           FixedRowsCase{1, 1, 2, 0},
                                           FixedRowsCase{5, 3, 5, FlexGrid::DefaultRowHeight},
                                           FixedRowsCase{4, 0, 4, FlexGrid::DefaultRowHeight}));

// Cutting the rows lowers the fixed count to at most rows - 1: from 3 fixed, 1 row leaves 0 and 3
// rows leave 2. The current row is pulled back into range as well.
TEST(GridModel, RowCountOneLeavesNoFixedRows)
{
    FlexGrid g;
    g.setRows(10);
    g.setFixedRows(3);
    g.setRows(1);
    EXPECT_EQ(g.rows(), 1);
    EXPECT_EQ(g.fixedRows(), 0);
    EXPECT_EQ(g.row(), 0);

    g.setRows(10);
    g.setFixedRows(3);
    g.setRows(3); // any cut keeps the fixed rows below the count
    EXPECT_EQ(g.fixedRows(), 2);
}

struct AddItemCase {
    const char *name;
    QString text;
    // -1 and positions past the end append; 0 inserts above the fixed row.
    int index;
    int wantRow;           // where the row lands
    QStringList wantCells; // the grid has 3 columns
};

class GridAddItem : public ::testing::TestWithParam<AddItemCase> {};

TEST_P(GridAddItem, SplitsOnTabsAtIndex)
{
    const auto p = GetParam();
    FlexGrid g;
    g.setCols(3);
    g.setRows(3);
    for (int r = 0; r < 3; ++r)
        g.setTextMatrix(r, 0, QStringLiteral("r%1").arg(r));
    g.addItem(p.text, p.index);
    ASSERT_EQ(g.rows(), 4);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(g.textMatrix(p.wantRow, c), p.wantCells.value(c)) << p.name << " col " << c;
    // The other rows keep their order.
    QStringList others = column(g, 0);
    others.removeAt(p.wantRow);
    EXPECT_EQ(others, (QStringList{"r0", "r1", "r2"})) << p.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GridAddItem,
                         ::testing::Values(AddItemCase{"append", "a\tb\tc", -1, 3, {"a", "b", "c"}},
                                           AddItemCase{"at 0",
                                                       QString::fromUtf8("编号\t名称"),
                                                       0,
                                                       0,
                                                       {QString::fromUtf8("编号"), QString::fromUtf8("名称"), ""}},
                                           AddItemCase{"middle", "x", 1, 1, {"x", "", ""}},
                                           AddItemCase{"extra pieces dropped", "1\t2\t3\t4", 2, 2, {"1", "2", "3"}},
                                           AddItemCase{"empty pieces", "\t\tz", 3, 3, {"", "", "z"}},
                                           AddItemCase{"past the end appends", "e", 99, 3, {"e", "", ""}}),
                         [](const auto &info) {
                             // GoogleTest wants letters, digits and underscores in a case name, so
                             // "at 0" becomes at_0.
                             QString n = QString::fromUtf8(info.param.name);
                             n.replace(' ', '_');
                             return n.toStdString();
                         });

TEST(GridModel, WidthsAndHeightsInTwips)
{
    FlexGrid g;
    g.setCols(3);
    g.setColWidth(0, 0);
    g.setColWidth(1, 1500);
    g.setColWidth(2, 700);
    g.setColWidth(2, -1);
    EXPECT_EQ(g.colWidth(0), 0);
    EXPECT_EQ(g.colWidth(1), 1500);
    EXPECT_EQ(g.colWidth(2), -1);
    EXPECT_EQ(g.colPixels(0), 0);
    EXPECT_EQ(g.colPixels(1), nv::twipsToPixels(1500));
    EXPECT_EQ(g.colPixels(2), nv::twipsToPixels(FlexGrid::DefaultColWidth));

    g.setRowHeight(1, 0);
    EXPECT_EQ(g.rowHeight(1), 0);
    EXPECT_EQ(g.rowPixels(1), 0);
    // Unlike a column width, a row height of -1 is resolved on reading: it gives DefaultRowHeight,
    // not -1.
    g.setRowHeight(1, -1);
    EXPECT_EQ(g.rowHeight(1), FlexGrid::DefaultRowHeight);

    // New columns come with the default width; cut ones lose their cells.
    g.setTextMatrix(1, 2, "gone");
    g.setCols(2);
    g.setCols(4);
    EXPECT_EQ(g.colWidth(3), -1);
    EXPECT_EQ(g.textMatrix(1, 2), "");
    EXPECT_EQ(nv::pixelsToTwips(nv::twipsToPixels(1440)), 1440);
}

TEST(GridModel, CurrentCellSetsSelection)
{
    FlexGrid g;
    g.setRows(10);
    g.setCols(5);
    // The selection spans rows 4 to 7 and columns 2 to 3. Row and column are set before rowSel and
    // colSel, as setting them afterwards would pull the selection's end back to the current cell.
    g.setRow(4);
    g.setCol(2);
    g.setRowSel(7);
    g.setColSel(3);
    EXPECT_TRUE(g.isSelected(6, 3));
    EXPECT_FALSE(g.isSelected(8, 3));
    // Moving the row resets rowSel to 5 but leaves colSel at 3 until setCol is called.
    g.setRow(5);
    EXPECT_EQ(g.rowSel(), 5);
    EXPECT_EQ(g.colSel(), 3);
    g.setCol(1);
    EXPECT_EQ(g.colSel(), 1);
    g.setRow(99); // out of range: nothing changes
    EXPECT_EQ(g.row(), 5);
}

TEST(GridModel, TextAndClearKeepShape)
{
    FlexGrid g;
    g.setRows(3);
    g.setCols(2);
    g.setRowHeight(2, 0);
    g.setRow(1);
    g.setCol(1);
    g.setText(QString::fromUtf8("用友"));
    EXPECT_EQ(g.textMatrix(1, 1), QString::fromUtf8("用友"));
    EXPECT_EQ(g.text(), QString::fromUtf8("用友"));
    EXPECT_EQ(g.textMatrix(5, 5), "");
    g.clear();
    EXPECT_EQ(g.textMatrix(1, 1), "");
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.rowHeight(2), 0);
}

TEST(GridModel, RemoveItemKeepsARowBelowFixedRows)
{
    FlexGrid g;
    g.setRows(3);
    g.setTextMatrix(1, 0, "a");
    g.setTextMatrix(2, 0, "b");
    g.removeItem(1);
    EXPECT_EQ(column(g, 0), (QStringList{"", "b"}));
    g.removeItem(1); // the last record row stays
    g.removeItem(0); // a fixed row stays
    EXPECT_EQ(g.rows(), 2);
}

TEST(GridModel, DrawingSwitchAnnouncesOnce)
{
    FlexGrid g;
    int changes = 0;
    QObject::connect(&g, &FlexGrid::changed, [&changes] { ++changes; });
    g.setRedraw(false);
    // One resize and 50 cell writes happen with drawing off; they are gathered into the single
    // signal sent when it is switched on again.
    g.setRows(50);
    for (int r = 0; r < 50; ++r)
        g.setTextMatrix(r, 0, "x");
    EXPECT_EQ(changes, 0);
    g.setRedraw(true);
    EXPECT_EQ(changes, 1);
    g.setTextMatrix(1, 1, "y");
    EXPECT_EQ(changes, 2);
}

TEST(GridModel, CellRectFollowsWidthsHeightsAndScroll)
{
    FlexGrid g;
    g.setRows(20);
    g.setCols(4);
    g.setColWidth(0, 1500);
    g.setColWidth(1, 0);
    g.setRowHeight(0, 300);
    g.setRow(3);
    g.setCol(2);
    // Offsets are summed in whole pixels and then turned into twips. Column 1 is hidden and adds
    // nothing to the left edge; above row 3 lie row 0 and two rows of default height.
    QRect r = g.cellRect();
    EXPECT_EQ(r.left(), nv::pixelsToTwips(g.colPixels(0)));
    EXPECT_EQ(r.top(), nv::pixelsToTwips(g.rowPixels(0) + 2 * g.rowPixels(1)));
    EXPECT_EQ(r.width(), nv::pixelsToTwips(g.colPixels(2)));
    EXPECT_EQ(r.height(), nv::pixelsToTwips(g.rowPixels(3)));
    // Scrolled to be the first cell shown, the current cell sits directly below the fixed row and
    // at the left edge.
    g.setTopRow(3);
    g.setLeftCol(2);
    r = g.cellRect();
    EXPECT_EQ(r.left(), 0);
    EXPECT_EQ(r.top(), nv::pixelsToTwips(g.rowPixels(0)));
}

namespace {

// Fills g, which stays the caller's, with header rows and one row per value; the second column
// holds the value's position from 0. setFixedRows comes last because on an empty grid it would
// create rows of its own. With no values it would still add a hidden row below the headers.
FlexGrid *gridWithColumn(FlexGrid &g, const QStringList &values, int fixed = 1)
{
    g.setRows(0);
    g.setFixedRows(0);
    g.setCols(2);
    for (int i = 0; i < fixed; ++i)
        g.addItem(QStringLiteral("H%1\tK").arg(i));
    for (int i = 0; i < values.size(); ++i)
        g.addItem(values[i] + '\t' + QString::number(i));
    g.setFixedRows(fixed);
    return &g;
}

} // namespace

struct SortCase {
    const char *name;
    int order;
    QStringList in;
    QStringList want;      // key column after the sort
    QStringList wantIndex; // second column: original positions (stability)
};

class GridSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(GridSort, SortsRowsBelowFixedRows)
{
    const auto p = GetParam();
    FlexGrid g;
    gridWithColumn(g, p.in);
    // With row and rowSel both on the fixed row, the sort covers all the rows below it; a range of
    // records would narrow it.
    g.setRow(0);
    g.setCol(0);
    g.setSort(p.order);
    QStringList key = column(g, 0), idx = column(g, 1);
    EXPECT_EQ(key.takeFirst(), "H0") << p.name;
    EXPECT_EQ(idx.takeFirst(), "K") << p.name;
    EXPECT_EQ(key, p.want) << p.name;
    // An empty wantIndex means that the case makes no claim about positions.
    if (!p.wantIndex.isEmpty()) {
        EXPECT_EQ(idx, p.wantIndex) << p.name;
    }
}

// "10" is the beginning of "100", and as texts both come before "9". Descending is not ascending
// read backwards: x, a, x, a gives positions 0, 2, 1, 3, with equal texts in their first order. In
// the Chinese case 用 (yong) precedes 友 (you), though by code point it would follow.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridSort,
    ::testing::Values(
        SortCase{"numbers as text descending", 8, {"10", "9", "100"}, {"9", "100", "10"}, {"1", "2", "0"}},
        SortCase{"numbers as text ascending", 7, {"9", "100", "10"}, {"10", "100", "9"}, {"2", "1", "0"}},
        SortCase{"case sensitive", 7, {"b", "B", "a", "A"}, {"A", "B", "a", "b"}, {}},
        SortCase{
            "stable ascending", 7, {"x", "a", "x", "a", "x"}, {"a", "a", "x", "x", "x"}, {"1", "3", "0", "2", "4"}},
        SortCase{"stable descending", 8, {"x", "a", "x", "a"}, {"x", "x", "a", "a"}, {"0", "2", "1", "3"}},
        SortCase{"long common prefix",
                 7,
                 {"prefix-0000-b", "prefix-0000-a", "prefix-0000", "prefix-0000-ab"},
                 {"prefix-0000", "prefix-0000-a", "prefix-0000-ab", "prefix-0000-b"},
                 {}},
        SortCase{"empty first", 7, {"b", "", "a"}, {"", "a", "b"}, {}},
        SortCase{"chinese in pinyin order",
                 7,
                 {QString::fromUtf8("友"), QString::fromUtf8("用"), "z"},
                 {"z", QString::fromUtf8("用"), QString::fromUtf8("友")},
                 {}},
        SortCase{"other order does nothing", 3, {"b", "a"}, {"b", "a"}, {}}),
    [](const auto &info) {
        QString n = QString::fromUtf8(info.param.name);
        n.replace(' ', '_');
        return n.toStdString();
    });

TEST(GridModel, SortKeysOnCurrentColumnAndMovesHeights)
{
    FlexGrid g;
    gridWithColumn(g, {"c", "a", "b"});
    g.setRowHeight(2, 0); // row with "a"
    g.setRow(0);
    g.setCol(0);
    g.setSort(FlexGrid::flexSortStringAscending);
    // The hidden height travels with its row: "a" moves from row 2 to row 1 and takes height 0
    // along.
    EXPECT_EQ(g.textMatrix(1, 0), "a");
    EXPECT_EQ(g.rowHeight(1), 0);
    EXPECT_EQ(g.rowHeight(2), FlexGrid::DefaultRowHeight);
    g.setCol(1); // keyed on the second column: original positions
    g.setSort(FlexGrid::flexSortStringAscending);
    EXPECT_EQ(column(g, 0), (QStringList{"H0", "c", "a", "b"}));
}

TEST(GridModel, SortOfSelectedRowsOnly)
{
    FlexGrid g;
    gridWithColumn(g, {"d", "c", "b", "a"});
    // Rows 2 and 3 hold c and b and are the ones sorted; d above and a below keep their places.
    g.setRow(2);
    g.setCol(0);
    g.setRowSel(3);
    g.setSort(FlexGrid::flexSortStringAscending);
    EXPECT_EQ(column(g, 0), (QStringList{"H0", "d", "b", "c", "a"}));
}

TEST(GridModel, SortWithNoRowsBelowFixedRowsDoesNothing)
{
    FlexGrid g;
    g.setRows(1);
    g.setSort(FlexGrid::flexSortStringDescending);
    EXPECT_EQ(g.rows(), 1);
}
