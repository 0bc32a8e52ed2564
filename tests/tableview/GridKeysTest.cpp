// The table view's daily keys through its real widgets: Ctrl+F and the find
// bar over the view grid and the edit grid (F3 / Shift+F3), F5, Ctrl+A and
// the copy keys, the edit grid headed by the view grid's captions in every
// caption mode, and decimals shown with their scale.

#include "grid/EditGrid.h"
#include "grid/FindBar.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace nv;

namespace {

QString U(const char *s)
{
    return QString::fromUtf8(s);
}

class GridKeys : public test::TableViewTest {
protected:
    /// A shown, active table view of Accinformation.
    std::unique_ptr<TableView> shownView()
    {
        auto view = makeView();
        view->resize(1000, 500);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return view;
    }
    static void chooseCaptionMode(TableView &view, const QString &mode)
    {
        auto *box = view.findChild<QComboBox *>("cboZYW");
        box->setCurrentIndex(box->findText(mode));
        emit box->activated(box->currentIndex());
    }
};

} // namespace

TEST_F(GridKeys, CtrlFFindsInTheViewGridAndTheEditGrid)
{
    auto view = shownView();
    FlexGridView &grid = view->viewGridView();
    FindBar &bar = view->findBar();
    EXPECT_EQ(bar.objectName(), "fraFind");
    EXPECT_FALSE(bar.isVisible());
    grid.setFocus();
    const int gridHeight = grid.height();

    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar.isVisible());
    EXPECT_TRUE(bar.textBox()->hasFocus());
    EXPECT_LT(grid.height(), gridHeight) << "the bar takes the bottom of the grid's place";
    EXPECT_EQ(bar.geometry().top(), grid.geometry().bottom() + 1);

    bar.textBox()->insert(U("名称"));
    QTest::keyClick(bar.textBox(), Qt::Key_Return);
    EXPECT_EQ(grid.grid().row(), 3); // 本币名称
    EXPECT_EQ(grid.grid().col(), 2);
    EXPECT_EQ(bar.countText(), U("第 1 处，共 2 处"));
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_F3);
    EXPECT_EQ(grid.grid().row(), 4); // 单位名称
    QTest::keyClick(&grid, Qt::Key_F3);
    EXPECT_EQ(grid.grid().row(), 3); // round again
    EXPECT_TRUE(bar.countText().contains(U("已从开头继续")));
    QTest::keyClick(&grid, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(grid.grid().row(), 4);

    // In edit mode the same keys search the edit grid.
    view->toggleEditMode();
    EditGrid &edit = view->editGrid();
    edit.setFocus();
    edit.setCurrentIndex(edit.model()->index(0, 0));
    QTest::keyClick(&edit, Qt::Key_F3);
    EXPECT_EQ(edit.currentIndex().row(), 0);
    EXPECT_EQ(edit.currentIndex().column(), 2);
    QTest::keyClick(&edit, Qt::Key_F3);
    EXPECT_EQ(edit.currentIndex().row(), 1);
    bar.textBox()->selectAll();
    bar.textBox()->insert(U("诺凡"));
    QTest::keyClick(&edit, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(edit.currentIndex().row(), 1);
    EXPECT_EQ(edit.currentIndex().column(), 3);
    EXPECT_TRUE(bar.countText().startsWith(U("第 1 处，共 1 处"))) << bar.countText().toStdString();
    EXPECT_EQ(edit.gridModel().pendingRow(), -1); // finding is no edit

    // Escape in the text closes the bar; the grid has its room again.
    bar.textBox()->setFocus();
    QTest::keyClick(bar.textBox(), Qt::Key_Escape);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(edit.height(), gridHeight);
    EXPECT_TRUE(edit.hasFocus());
    // F3 finds again with the bar closed: it shows with the count, the focus stays in the grid.
    QTest::keyClick(&edit, Qt::Key_F3);
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(edit.hasFocus());
    EXPECT_EQ(edit.currentIndex().row(), 1);
    EXPECT_LT(edit.height(), gridHeight);
}

TEST_F(GridKeys, F5ReadsTheRowsAgain)
{
    auto view = shownView();
    exec("acc", "update Accinformation set cValue = '美元' where cID = 'A01'");
    EXPECT_EQ(view->viewGrid().textMatrix(3, 3), U("人民币"));
    view->viewGridView().setFocus();
    QTest::keyClick(&view->viewGridView(), Qt::Key_F5);
    EXPECT_EQ(view->viewGrid().textMatrix(3, 3), U("美元"));
    EXPECT_FALSE(view->reloadPending()); // as 刷新 leaves it
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

TEST_F(GridKeys, CtrlAAndTheCopyKeysInBothGrids)
{
    auto view = shownView();
    FlexGridView &grid = view->viewGridView();
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    const QString all = U("系统\t编号\t项目名称\t取值\n"
                          "GL\tA01\t本币名称\t人民币\nGL\tA02\t单位名称\t诺凡\nAR\tA03\t启用日期\t2024-01-01\n");
    EXPECT_EQ(QApplication::clipboard()->text(), all);
    grid.grid().setRow(4);
    grid.grid().setCol(2);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), U("单位名称\n"));
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), U("项目名称\n单位名称\n"));

    // The edit grid: a range, headed by the captions on Ctrl+Shift+C.
    view->toggleEditMode();
    EditGrid &edit = view->editGrid();
    edit.setFocus();
    edit.setCurrentIndex(edit.model()->index(1, 1));
    edit.selectionModel()->select(QItemSelection(edit.model()->index(1, 1), edit.model()->index(2, 2)),
                                  QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), U("A02\t单位名称\nA03\t启用日期\n"));
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), U("编号\t项目名称\nA02\t单位名称\nA03\t启用日期\n"));
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), all);
}

TEST_F(GridKeys, TheEditGridCarriesTheCaptionsOfTheCaptionMode)
{
    auto view = shownView();
    view->toggleEditMode();
    const QAbstractItemModel &m = *view->editGrid().model();
    const auto header = [&](int c, int role = Qt::DisplayRole) {
        return m.headerData(c, Qt::Horizontal, role).toString();
    };
    EXPECT_EQ(header(1), U("编号\ncID")); // 中英文, as the view grid shows both rows
    EXPECT_EQ(header(1, Qt::ToolTipRole), "cID");
    chooseCaptionMode(*view, U("中文"));
    EXPECT_EQ(header(1), U("编号"));
    EXPECT_EQ(header(3), U("取值"));
    EXPECT_EQ(header(3, Qt::ToolTipRole), "cValue");
    view->refresh(); // the mode lasts through a reload
    EXPECT_EQ(header(2), U("项目名称"));
    chooseCaptionMode(*view, U("英文"));
    EXPECT_EQ(header(2), "cName");
    // A header that shows the caption is as tall as its lines.
    chooseCaptionMode(*view, U("中英文"));
    QHeaderView *h = view->editGrid().horizontalHeader();
    EXPECT_GE(h->sizeHint().height(), 2 * h->fontMetrics().height());

    // A table of another shape: its own captions, and a script's result its own.
    view->setTableName("Item");
    ASSERT_TRUE(view->loadTableData());
    EXPECT_EQ(header(1), U("存货名称\ncName"));
    EXPECT_EQ(header(2), "iQty"); // the dictionary lists two of its fields
}

TEST_F(GridKeys, DecimalsShowTheirScaleInBothGrids)
{
    exec("acc", "create table Amounts (id int primary key, amount decimal(18,2), rate numeric(9,4), qty int)");
    exec("acc", "insert into Amounts values (1, 29962.4, 0.5, 3), (2, 100, 1, 4), (3, null, 2.25, 5)");
    auto view = shownView();
    view->setTableName("Amounts");
    ASSERT_TRUE(view->loadTableData());
    const FlexGrid &g = view->viewGrid();
    EXPECT_EQ(g.textMatrix(3, 1), "29962.40");
    EXPECT_EQ(g.textMatrix(4, 1), "100.00");
    EXPECT_EQ(g.textMatrix(5, 1), "");
    EXPECT_EQ(g.textMatrix(3, 2), "0.5000");
    EXPECT_EQ(g.textMatrix(3, 3), "3");
    EXPECT_TRUE(g.isNumberColumn(1));
    view->toggleEditMode();
    const QAbstractItemModel &m = *view->editGrid().model();
    EXPECT_EQ(m.index(0, 1).data().toString(), "29962.40");
    EXPECT_TRUE(Qt::Alignment(m.index(0, 1).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);

    // A write of another column finds the row by its values as read.
    exec("acc", "create table Loose (amount decimal(18,2), memo nvarchar(10))");
    exec("acc", "insert into Loose values (29962.4, 'a'), (29962.41, 'b')");
    view->setTableName("Loose");
    ASSERT_TRUE(view->loadTableData());
    EditGrid &edit = view->editGrid();
    ASSERT_TRUE(edit.model()->setData(edit.model()->index(0, 1), QStringLiteral("changed")));
    ASSERT_TRUE(edit.submitPending()) << seam.lastText().toStdString();
    EXPECT_EQ(scalar("acc", "select memo from Loose where amount = 29962.4"), "changed");
    EXPECT_EQ(scalar("acc", "select memo from Loose where amount = 29962.41"), "b");
}
