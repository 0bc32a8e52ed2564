// Finding in a grid: the search over cells (next, previous, wrapping, match
// case, Chinese text, one column or all, the count) and the find bar driven
// as the user drives it over a flex grid view.

#include "grid/GridFind.h"
#include "db/Connection.h"
#include "db/DbTestSupport.h"
#include "db/ResultSet.h"
#include "grid/FindBar.h"
#include "grid/FlexGridView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace nv;

namespace {

QString U(const char *s)
{
    return QString::fromUtf8(s);
}

/// Caption, field-name and hidden type row over five records; column 2
/// hidden, record row 3 (grid row 6) hidden.
void fillGrid(FlexGrid &g)
{
    g.setRedraw(false);
    g.setCols(4);
    g.setRows(1);
    g.setFixedRows(0);
    g.setRows(0);
    g.addItem(U("编号\t摘要\t隐藏\t客户"));
    g.addItem("id\tsummary\thidden\tcustomer");
    g.addItem("int\tnvarchar\tnvarchar\tnvarchar");
    // Hidden cells hold matching text too: column 2 repeats 现金, and grid row 6 holds both 现金 and
    // ACME, so a search that failed to skip them would count too many.
    g.addItem(U("1\t现金收款\t现金\tAcme"));
    g.addItem(U("2\t银行存款\t现金\tacme Ltd"));
    g.addItem(U("3\t提现金\t现金\t北京现金公司"));
    g.addItem(U("4\t现金（隐藏行）\t\tACME"));
    g.addItem(U("5\t其他\t\t"));
    g.setRowHeight(2, 0);
    g.setFixedRows(3);
    g.setColWidth(2, 0);
    g.setRowHeight(6, 0);
    g.setRedraw(true);
}

} // namespace

TEST(GridFind, FindsInReadingOrderWrapsAndCounts)
{
    FlexGrid g;
    fillGrid(g);
    // Rows are counted from the first record below the fixed ones, so record 0 is grid row 3. The
    // hidden record still counts among the 5 rows, which keeps that offset constant; the search
    // passes over it.
    const FindCells cells = flexGridCells(g);
    ASSERT_EQ(cells.rows, 5);
    struct Case {
        const char *what;
        QString text;
        bool matchCase;
        int column;
        // Row and column -1 mean there is no start cell: a forward search then begins at the first
        // cell, a backward one at the last.
        int row, col; // start, in record coordinates
        bool backwards;
        int hitRow, hitCol;
        // The index is the hit's place in reading order, counted from 1 whichever way the search
        // runs; both are 0 when nothing matches.
        qint64 index, total;
        // True when the search ran past an end to reach its hit, which includes coming back round
        // to the start cell itself.
        bool wrapped;
    };
    // The hits for 现金 are (0,1), (2,1) and (2,3). From (2,1) the next is (2,3), number 3 of 3;
    // from (2,3) it is (0,1) with wrapped set.
    const Case cases[] = {
        // 现金 in rows 0, 2 (twice: summary and customer); the hidden column and the hidden row do not count.
        {"Chinese, next from the start", U("现金"), false, -1, -1, -1, false, 0, 1, 1, 3, false},
        {"next after the first hit", U("现金"), false, -1, 0, 1, false, 2, 1, 2, 3, false},
        {"next along the row", U("现金"), false, -1, 2, 1, false, 2, 3, 3, 3, false},
        {"past the last hit wraps to the first", U("现金"), false, -1, 2, 3, false, 0, 1, 1, 3, true},
        {"previous", U("现金"), false, -1, 2, 3, true, 2, 1, 2, 3, false},
        {"previous before the first wraps to the last", U("现金"), false, -1, 0, 1, true, 2, 3, 3, 3, true},
        {"previous from outside starts at the end", U("现金"), false, -1, -1, -1, true, 2, 3, 3, 3, false},
        {"match case off: any case", "acme", false, -1, -1, -1, false, 0, 3, 1, 2, false},
        {"match case on", "acme", true, -1, 0, 3, false, 1, 3, 1, 1, false},
        {"match case on, the only hit is the start: it comes round", "acme", true, -1, 1, 3, false, 1, 3, 1, 1, true},
        {"one column", U("现金"), false, 3, 0, 1, false, 2, 3, 1, 1, false},
        {"a column without hits", U("现金"), false, 0, 0, 0, false, -1, -1, 0, 0, false},
        {"no match", U("应付"), false, -1, 0, 0, false, -1, -1, 0, 0, false},
        {"an empty text finds nothing", QString(), false, -1, 0, 0, false, -1, -1, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const FindResult r = findInCells(cells, {c.text, c.matchCase, c.column}, c.row, c.col, c.backwards);
        EXPECT_EQ(r.row, c.hitRow);
        EXPECT_EQ(r.col, c.hitCol);
        EXPECT_EQ(r.index, c.index);
        EXPECT_EQ(r.total, c.total);
        EXPECT_EQ(r.wrapped, c.wrapped);
    }
}

TEST(GridFind, TheBarFindsThroughTheGridAsTheUserDoes)
{
    QWidget window;
    auto *view = new FlexGridView(&window);
    fillGrid(view->grid());
    view->setGeometry(0, 0, 500, 200);
    // The bar is a local that also has a parent. Declared after the window, it is destroyed first
    // and so leaves the window's child list before the window deletes its remaining children, the
    // view among them.
    FindBar bar(&window);
    bar.setGeometry(0, 200, 500, 40);
    FlexGridFindTarget target(*view);
    bar.setTargetProvider([&] { return &target; });
    window.resize(500, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Every control is named for assistive technology.
    for (const char *name :
         {"txtFind", "cmdFindPrevious", "cmdFindNext", "chkMatchCase", "cboFindScope", "cmdFindClose"}) {
        auto *w = bar.findChild<QWidget *>(name);
        ASSERT_NE(w, nullptr) << name;
        // A control may be named by its own text instead of an accessible name. The text box is
        // still empty here and a combo box has no text property, so these two pass only with an
        // explicit name.
        const QString accessible = w->accessibleName().isEmpty() ? w->property("text").toString() : w->accessibleName();
        EXPECT_FALSE(accessible.isEmpty()) << name;
    }
    EXPECT_EQ(bar.findChild<QLabel *>("lblFind")->buddy(), bar.textBox());
    EXPECT_FALSE(bar.findChild<QCheckBox *>("chkMatchCase")->isChecked());

    bar.open();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(bar.textBox()->hasFocus());
    bar.textBox()->insert(U("现金"));
    QTest::keyClick(bar.textBox(), Qt::Key_Return);
    EXPECT_EQ(view->grid().row(), 3);
    EXPECT_EQ(view->grid().col(), 1);
    EXPECT_EQ(bar.countText(), U("第 1 处，共 3 处"));
    QTest::mouseClick(bar.findChild<QPushButton *>("cmdFindNext"), Qt::LeftButton);
    EXPECT_EQ(view->grid().row(), 5);
    EXPECT_EQ(view->grid().col(), 1);
    QTest::keyClick(bar.textBox(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(view->grid().row(), 3);
    QTest::mouseClick(bar.findChild<QPushButton *>("cmdFindPrevious"), Qt::LeftButton);
    EXPECT_EQ(view->grid().row(), 5); // round the start to the last hit
    EXPECT_EQ(view->grid().col(), 3);
    EXPECT_TRUE(bar.countText().startsWith(U("第 3 处，共 3 处"))) << bar.countText().toStdString();

    // Match case and the current column only.
    bar.textBox()->selectAll();
    bar.textBox()->insert("ACME");
    QTest::mouseClick(bar.findChild<QCheckBox *>("chkMatchCase"), Qt::LeftButton);
    ASSERT_TRUE(bar.findChild<QCheckBox *>("chkMatchCase")->isChecked());
    EXPECT_FALSE(bar.findNext().found()); // the only ACME is in the hidden row
    EXPECT_EQ(bar.countText(), U("没有找到“ACME”"));
    QTest::mouseClick(bar.findChild<QCheckBox *>("chkMatchCase"), Qt::LeftButton);
    view->grid().setRow(3);
    view->grid().setCol(1);
    // Index 1 limits the search to the grid's current column, which is taken when the search runs:
    // the same setting finds nothing in column 1 and succeeds after the move to column 3.
    bar.findChild<QComboBox *>("cboFindScope")->setCurrentIndex(1);
    EXPECT_FALSE(bar.findNext().found()); // not in 摘要
    view->grid().setCol(3);
    // The start cell (0,3) holds Acme itself and is passed over, so the hit is record 1, which is
    // grid row 4.
    EXPECT_EQ(bar.findNext().row, 1);
    EXPECT_EQ(view->grid().row(), 4);
    EXPECT_EQ(view->grid().col(), 3);

    // Escape closes the bar and gives the grid the focus.
    bar.textBox()->setFocus();
    QTest::keyClick(bar.textBox(), Qt::Key_Escape);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_TRUE(view->hasFocus());
}

TEST(GridFind, ACellFoundFarDownIsScrolledIntoView)
{
    FlexGridView view;
    FlexGrid &g = view.grid();
    g.setRedraw(false);
    g.setCols(2);
    g.setRows(1);
    for (int i = 0; i < 2000; ++i)
        g.addItem(QStringLiteral("%1\t%2").arg(i).arg(i == 1500 ? U("目标") : QStringLiteral("x")));
    g.setRedraw(true);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    FlexGridFindTarget target(view);
    const FindResult hit = findInCells(target.cells(), {U("目标")}, -1, -1, false);
    ASSERT_TRUE(hit.found());
    // goTo takes the record coordinates of the hit and makes that cell current. The view is 200
    // pixels high, so a cell this far down shows only if goTo scrolls as well.
    target.goTo(hit.row, hit.col);
    EXPECT_EQ(g.textMatrix(g.row(), g.col()), U("目标"));
    EXPECT_FALSE(view.visualCellRect(g.row(), g.col()).isEmpty());
}

TEST(GridFind, BoundRowsAreSearchedAsTheyShow)
{
    // Rows of a result are searched in their stored bytes where that finds the
    // same cells; a cell written since, binary data and cased text by their text.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::makeSqliteFile(
        dir.filePath("find.sqlite"),
        {"create table T (id int, name nvarchar(40), memo nvarchar(40), pic blob)",
         "insert into T values (1, '现金收款', 'Acme', x'00ff')", "insert into T values (2, '银行', 'ACME 现金', null)",
         "insert into T values (3, null, 'acme', x'0AFF')", "insert into T values (4, '应收', 'Äpfel äpfel', null)"});
    Connection conn;
    conn.open(test::embeddedString(dir.path(), "find"));
    auto rs = std::make_shared<ResultSet>();
    rs->open("select * from T order by id", &conn);
    FlexGrid g;
    g.setDataSource(rs);                  // one fixed row of field names
    g.setTextMatrix(2, 1, U("现金存入")); // written over the second record
    const FindCells fast = flexGridCells(g);
    // Without bytes the search has to go by the cell text, which gives the reference that the byte
    // search must match.
    FindCells slow = fast;
    slow.bytes = nullptr;
    struct Case {
        QString text;
        bool matchCase;
        qint64 total;
    };
    // After the overwrite, 现金 is in the names of records 1 and 2 and the memo of record 2: 3 hits.
    // Binary data matches by its hex text, 0x00FF and 0x0AFF here, so 0xFF finds nothing. A cell
    // counts once even if the text occurs twice, as äpfel does in record 4 with case ignored, and
    // a null cell does not match NULL.
    const Case cases[] = {{U("现金"), false, 3},  {"acme", false, 3},    {"ACME", true, 1},
                          {"0xFF", false, 0},     {"0x00FF", false, 1},  {"1", false, 1},
                          {U("äpfel"), false, 1}, {U("äpfel"), true, 1}, {U("NULL"), false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The start moves from no row through all four records; the hit and its index may change
        // with it, the total must not.
        for (int start = -1; start < 4; ++start) {
            const FindResult a = findInCells(fast, {c.text, c.matchCase}, start, 1, false);
            const FindResult b = findInCells(slow, {c.text, c.matchCase}, start, 1, false);
            EXPECT_EQ(a.total, c.total);
            EXPECT_EQ(a.row, b.row);
            EXPECT_EQ(a.col, b.col);
            EXPECT_EQ(a.index, b.index);
            EXPECT_EQ(a.total, b.total);
        }
    }
}
