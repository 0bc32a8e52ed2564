/*
 * Checks how a grid selection becomes tab-separated text, how the header line above it is chosen,
 * and that Ctrl+C in the view puts that text on the clipboard. Three of the four tests fill the
 * same grid, then select a block by its two corners. Hidden rows and columns stay out of the copy,
 * and a header line is added when the selection spans the records from first to last.
 */
#include "grid/GridCopy.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

using namespace nv;

namespace {

QString U(const char *s)
{
    return QString::fromUtf8(s);
}

/// The table view's layout: caption, field-name and hidden type row, then
/// four records; column 2 hidden, record row 5 hidden.
void fillViewGrid(FlexGrid &g)
{
    g.setRedraw(false);
    g.setCols(4);
    g.setRows(1);
    g.setFixedRows(0);
    // The grid is emptied to 0 rows so that the first addItem lands in row 0; the header rows
    // become fixed once records stand below them.
    g.setRows(0);
    g.addItem(U("编号\t摘要\t隐藏\t金额↓"));
    g.addItem("id\tsummary\thidden\tamount");
    g.addItem("int\tnvarchar\tint\tmoney");
    g.addItem(U("1\t现金\tx\t100"));
    g.addItem(U("2\t\"引号\" 在前\tx\t-5"));
    g.addItem("3\tsecret\tx\t7");
    g.addItem("4\ttab\there\tx"); // the tab splits: "tab" | "here" | "x"
    g.setTextMatrix(6, 1, U("两行\n文本"));
    g.setTextMatrix(6, 3, "9");
    g.setRowHeight(2, 0);
    g.setFixedRows(3);
    g.setRowHeight(0, 300);
    g.setRowHeight(1, 300);
    g.setColWidth(2, 0);
    g.setRowHeight(5, 0);
    g.setRedraw(true);
}

void select(FlexGrid &g, int row, int col, int rowSel, int colSel)
{
    g.setRow(row);
    g.setCol(col);
    g.setRowSel(rowSel);
    g.setColSel(colSel);
}

} // namespace

TEST(GridCopy, SelectionAsTabSeparatedText)
{
    FlexGrid g;
    fillViewGrid(g);
    struct Case {
        const char *what;
        int row, col, rowSel, colSel;
        QString text;
    };
    // Each copied row ends in a line break, the last one too. A cell with quotes is wrapped in
    // quotes and its own are doubled. Rows 3 to 6 are all the records, so that selection gains a
    // header; rows 3 to 4 do not.
    const Case cases[] = {
        {"one cell", 3, 1, 3, 1, U("现金\n")},
        {"a block, hidden column skipped", 3, 1, 4, 3, U("现金\t100\n\"\"\"引号\"\" 在前\"\t-5\n")},
        {"selected upwards and leftwards", 4, 3, 3, 0, U("1\t现金\t100\n2\t\"\"\"引号\"\" 在前\"\t-5\n")},
        {"hidden record row skipped", 4, 0, 6, 0, "2\n4\n"},
        {"line break in a cell quoted", 6, 1, 6, 1, U("\"两行\n文本\"\n")},
        // All records: the visible header (caption row, sort mark dropped) comes first.
        {"whole columns", 3, 0, 6, 3,
         U("编号\t摘要\t金额\n1\t现金\t100\n2\t\"\"\"引号\"\" 在前\"\t-5\n4\t\"两行\n文本\"\t9\n")},
        {"whole hidden column", 3, 2, 6, 2, ""},
    };
    for (const Case &c : cases) {
        select(g, c.row, c.col, c.rowSel, c.colSel);
        EXPECT_EQ(selectionAsTsv(g), c.text) << c.what;
    }

    // Only the field names showing: they head the copy.
    g.setRowHeight(0, 0);
    select(g, 6, 3, 3, 3);
    EXPECT_EQ(selectionAsTsv(g), "amount\n100\n-5\n9\n");
}

TEST(GridCopy, HeaderTextPrefersTheCaptionAndFallsBack)
{
    FlexGrid g;
    fillViewGrid(g);
    // An empty caption and the text 未定义 both give way to the field name in row 1, as long as that
    // row is showing.
    g.setTextMatrix(0, 1, QString());
    g.setTextMatrix(0, 3, U("未定义"));
    EXPECT_EQ(visibleHeaderText(g, 0), U("编号"));
    EXPECT_EQ(visibleHeaderText(g, 1), "summary");
    EXPECT_EQ(visibleHeaderText(g, 3), "amount");
    g.setRowHeight(1, 0); // caption row alone: shown as it is
    EXPECT_EQ(visibleHeaderText(g, 1), "");
    EXPECT_EQ(visibleHeaderText(g, 3), U("未定义"));
}

TEST(GridCopy, EmptyResultCopiesTheHeaderAlone)
{
    FlexGrid g;
    g.setCols(2);
    g.setRows(1);
    g.setFixedRows(0);
    g.setRows(0);
    g.addItem(U("编号\t名称"));
    g.addItem("id\tname");
    g.addItem("int\tnvarchar");
    // The blank row gives the three fixed rows a row below them. It is hidden and is the sole
    // record row, so selecting it selects all records and yields the header without data.
    g.addItem(QString());
    g.setRowHeight(2, 0);
    g.setRowHeight(3, 0);
    g.setFixedRows(3);
    select(g, 3, 0, 3, 1);
    EXPECT_EQ(selectionAsTsv(g), U("编号\t名称\n"));
}

TEST(GridCopy, CtrlCInTheViewPutsTheSelectionOnTheClipboard)
{
    FlexGridView view;
    fillViewGrid(view.grid());
    installGridCopyShortcut(&view, view.grid());
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    // Known text goes in first, so a shortcut that does nothing cannot pass on what the clipboard
    // held before.
    QApplication::clipboard()->setText("before");
    select(view.grid(), 3, 0, 4, 1);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), U("1\t现金\n2\t\"\"\"引号\"\" 在前\"\n"));
}
