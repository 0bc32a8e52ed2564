// The edit grid's keys and reading: a range selected and copied as
// tab-separated text (with its header line on Ctrl+Shift+C), Delete and
// Ctrl+0 as edits of the row, cut text in a tooltip, numbers right-aligned,
// and headers taken from the view grid's visible caption rows.

#include "db/Connection.h"
#include "db/DbTestSupport.h"
#include "db/ResultSet.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "grid/GridCopy.h"
#include "support/EditGridSupport.h"
#include "support/TestSeam.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace nv;

namespace {

QString U(const char *s)
{
    return QString::fromUtf8(s);
}

class EditGridKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        test::makeSqliteFile(dir.filePath("keys.sqlite"),
                             {"create table T (id int primary key, name nvarchar(80), qty decimal(18,2))",
                              "insert into T values (1, '北京', 10)", "insert into T values (2, null, 9.5)",
                              "insert into T values (3, 'a\tb', 100)",
                              "insert into T values (4, '一条很长很长很长很长很长很长很长很长的备注', 1)"});
        conn.open(test::embeddedString(dir.path(), "keys"));
        test::bindEditable(grid, rs, conn, "select * from T order by id");
        grid.setColumnWidth(1, 80);
        grid.activateWindow();
        grid.setFocus();
    }

    QString stored(const QString &sql)
    {
        ResultSet r;
        r.open(sql, &conn);
        const QVariant v = r.value(0);
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    QModelIndex at(int row, int col) { return grid.gridModel().index(row, col); }

    QTemporaryDir dir;
    Connection conn;
    std::shared_ptr<ResultSet> rs;
    test::TestSeam seam;
    EditGrid grid;
};

} // namespace

TEST_F(EditGridKeys, CopiesARangeAndAllAsTabSeparatedText)
{
    grid.setCurrentIndex(at(1, 1));
    grid.selectionModel()->select(QItemSelection(at(0, 1), at(2, 2)), QItemSelectionModel::ClearAndSelect);
    QApplication::clipboard()->setText("before");
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), U("北京\t10.00\n\t9.50\n\"a\tb\"\t100.00\n"));
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), U("name\tqty\n北京\t10.00\n\t9.50\n\"a\tb\"\t100.00\n"));

    // Ctrl+A takes every cell; a hidden column stays out of the copy.
    grid.setColumnHidden(1, true);
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 4 * 3);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "1\t10.00\n2\t9.50\n3\t100.00\n4\t1.00\n");
    EXPECT_EQ(grid.gridModel().pendingRow(), -1); // copying is no edit
}

TEST_F(EditGridKeys, DeleteEmptiesATextCellAndCtrl0MakesItNull)
{
    // Delete on a text cell: an empty text, written on leaving the row, to that row only.
    grid.setCurrentIndex(at(0, 1));
    QTest::keyClick(&grid, Qt::Key_Delete);
    EXPECT_EQ(grid.gridModel().pendingRow(), 0);
    EXPECT_EQ(grid.gridModel().data(at(0, 1)).toString(), "");
    grid.setCurrentIndex(at(2, 0));
    EXPECT_EQ(stored("select coalesce(name, '<null>') from T where id = 1"), "");
    EXPECT_EQ(stored("select name from T where id = 3"), U("a\tb"));

    // Delete on a number cell changes nothing (Ctrl+0 is the way to Null).
    grid.setCurrentIndex(at(2, 2));
    QTest::keyClick(&grid, Qt::Key_Delete);
    EXPECT_EQ(grid.gridModel().pendingRow(), -1);

    // Delete on a Null text cell: empty text, not Null.
    grid.setCurrentIndex(at(1, 1));
    QTest::keyClick(&grid, Qt::Key_Delete);
    grid.setCurrentIndex(at(0, 0));
    EXPECT_EQ(stored("select coalesce(name, '<null>') from T where id = 2"), "");

    // Ctrl+0: Null, shown as a grey NULL.
    grid.setCurrentIndex(at(2, 2));
    QTest::keyClick(&grid, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(grid.gridModel().data(at(2, 2)).toString(), "NULL");
    EXPECT_EQ(grid.gridModel().data(at(2, 2), Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    grid.setCurrentIndex(at(0, 0));
    EXPECT_EQ(stored("select coalesce(qty, '<null>') from T where id = 3"), "<null>");
    EXPECT_EQ(stored("select qty from T where id = 4"), "1.00");
}

TEST_F(EditGridKeys, CutTextHasATooltipAndNumbersStandRight)
{
    const QString memo = U("一条很长很长很长很长很长很长很长很长的备注");
    EXPECT_EQ(grid.cutTextAt(grid.visualRect(at(3, 1)).center()), memo);
    EXPECT_EQ(grid.cutTextAt(grid.visualRect(at(0, 1)).center()), QString());
    EXPECT_EQ(grid.textElideMode(), Qt::ElideRight);
    EXPECT_EQ(grid.gridModel().data(at(0, 2)).toString(), "10.00");
    const auto align = [&](int row, int col) {
        return Qt::Alignment(grid.gridModel().data(at(row, col), Qt::TextAlignmentRole).toInt());
    };
    EXPECT_TRUE(align(0, 2) & Qt::AlignRight);
    EXPECT_TRUE(align(0, 0) & Qt::AlignRight);
    EXPECT_FALSE(align(0, 1) & Qt::AlignRight);
}

TEST_F(EditGridKeys, HeadersFollowTheViewGridsVisibleCaptionRows)
{
    FlexGrid view;
    view.setCols(2); // fewer columns than the result: the third keeps its field name
    view.setRows(1);
    view.setFixedRows(0);
    view.setRows(0);
    view.addItem(U("编号\t名称↓"));
    view.addItem("id\tname");
    view.addItem("int\tnvarchar");
    view.addItem(QString());
    view.setRowHeight(2, 0);
    view.setFixedRows(3);
    grid.gridModel().setHeaderGrid(&view);
    const auto header = [&](int c, int role = Qt::DisplayRole) {
        return grid.gridModel().headerData(c, Qt::Horizontal, role).toString();
    };
    EXPECT_EQ(header(0), U("编号\nid"));
    EXPECT_EQ(header(1), U("名称\nname")); // the sort mark is the view grid's
    EXPECT_EQ(header(2), "qty");
    EXPECT_EQ(header(1, Qt::ToolTipRole), "name");
    EXPECT_EQ(header(1, HeaderTextRole), U("名称"));

    int announced = 0;
    QObject::connect(&grid.gridModel(), &QAbstractItemModel::headerDataChanged, [&] { ++announced; });
    view.setRowHeight(1, 0); // 中文
    EXPECT_GT(announced, 0);
    EXPECT_EQ(header(0), U("编号"));
    view.setRowHeight(1, 300);
    view.setRowHeight(0, 0); // 英文
    EXPECT_EQ(header(1), "name");
    view.setTextMatrix(1, 0, QString());
    EXPECT_EQ(header(0), "id"); // nothing shown: the field name

    grid.gridModel().setHeaderGrid(nullptr);
    EXPECT_EQ(header(1), "name");
}
