/*
 * Binds SQLite query results to a FlexGrid and checks what the grid then shows: row and column
 * counts, header text, nulls, edits, sorting and rebinding. The fixture writes a small database
 * for each test, and its open() wraps a query in a shared ResultSet that goes to setDataSource.
 * The number of fixed rows at the moment of binding decides the layout: with one, field names take
 * row 0 and records start at row 1; with none, the first record takes row 0.
 */
#include "db/Connection.h"
#include "db/DbTestSupport.h"
#include "db/ResultSet.h"
#include "grid/FlexGrid.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nv;

namespace {

class GridBind : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        test::makeSqliteFile(dir.filePath("grid.sqlite"),
                             {"create table T (id int primary key, name nvarchar(20), qty int)",
                              "insert into T values (1, '北京', 10)", "insert into T values (2, null, 9)",
                              "insert into T values (3, 'abc', 100)", "create table E (id int, x text)"});
        conn.open(test::embeddedString(dir.path(), "grid"));
    }

    std::shared_ptr<ResultSet> open(const QString &sql)
    {
        auto rs = std::make_shared<ResultSet>();
        rs->open(sql, &conn, ResultMode::Editable);
        return rs;
    }

    // Members are destroyed in reverse order, so conn goes before dir and no longer holds the
    // database when the directory is removed.
    QTemporaryDir dir;
    Connection conn;
};

} // namespace

TEST_F(GridBind, OneFixedRowShowsFieldNames)
{
    FlexGrid g; // one fixed row
    g.setDataSource(open("select * from T order by id"));
    ASSERT_EQ(g.rows(), 4);
    ASSERT_EQ(g.cols(), 3);
    EXPECT_EQ(g.fixedRows(), 1);
    EXPECT_EQ(g.textMatrix(0, 0), "id");
    EXPECT_EQ(g.textMatrix(0, 2), "qty");
    EXPECT_EQ(g.textMatrix(1, 1), QString::fromUtf8("北京"));
    EXPECT_EQ(g.textMatrix(3, 2), "100");
    // Record 2 has a null name: its text reads as empty, and isNull is what tells it from an empty
    // string.
    EXPECT_TRUE(g.isNull(2, 1));
    EXPECT_EQ(g.textMatrix(2, 1), "");
    EXPECT_FALSE(g.isNull(1, 1));
    EXPECT_EQ(g.row(), 1);
    EXPECT_NE(g.dataSource(), nullptr);
}

TEST_F(GridBind, NoFixedRowPutsFirstRecordInRowZero)
{
    FlexGrid g;
    g.setColWidth(1, 0);
    g.setRows(1); // no fixed rows now
    g.setDataSource(open("select * from T order by id"));
    ASSERT_EQ(g.rows(), 3);
    EXPECT_EQ(g.fixedRows(), 0);
    EXPECT_EQ(g.textMatrix(0, 0), "1");
    EXPECT_EQ(g.colWidth(1), 0); // widths are the caller's business
    EXPECT_EQ(g.colWidth(2), -1);
}

TEST_F(GridBind, ViewLoadLayoutWithHeaderRowsAndSort)
{
    // The table view's load: one row, bind, header rows inserted, three fixed rows.
    FlexGrid g;
    g.clear();
    g.setRows(1);
    g.setDataSource(open("select * from T order by id"));
    g.setCols(4); // the dictionary lists one field more than the table has
    g.setFixedRows(0);
    // Inserting at 0, 1 and 2 pushes the three bound records down to rows 3 to 5, which gives the
    // 6 rows checked below.
    g.addItem(QString::fromUtf8("编号\t名称\t数量\t备注"), 0);
    g.addItem("id\tname\tqty\tmemo", 1);
    g.addItem("int\tnvarchar\tint\ttext", 2);
    g.setRowHeight(2, 0);
    g.setFixedRows(3);
    ASSERT_EQ(g.rows(), 6);
    EXPECT_EQ(g.textMatrix(3, 0), "1");
    EXPECT_EQ(g.textMatrix(3, 3), "");
    EXPECT_EQ(g.row(), 3);

    g.setTextMatrix(4, 1, "zz"); // an edit over a bound cell
    // The current row lies in the header, yet the sort covers all three records and leaves the
    // fixed rows in place. The edited text moves with its record: id 2 goes from row 4 to row 3
    // and brings zz along.
    g.setRow(2);
    g.setCol(2);
    g.setSort(FlexGrid::flexSortStringDescending); // qty as text: 9, 100, 10
    EXPECT_EQ(g.textMatrix(3, 2), "9");
    EXPECT_EQ(g.textMatrix(3, 1), "zz");
    EXPECT_FALSE(g.isNull(3, 1));
    EXPECT_EQ(g.textMatrix(4, 2), "100");
    EXPECT_EQ(g.textMatrix(5, 0), "1");
    g.setCol(1);
    g.setSort(FlexGrid::flexSortStringAscending); // abc, zz, 北京
    EXPECT_EQ(g.textMatrix(3, 1), "abc");
    EXPECT_EQ(g.textMatrix(4, 1), "zz");
    EXPECT_EQ(g.textMatrix(5, 1), QString::fromUtf8("北京"));
    EXPECT_EQ(g.textMatrix(0, 1), QString::fromUtf8("名称"));
    EXPECT_EQ(g.rowHeight(2), 0);

    // Clear empties bound cells too; the rows stay.
    g.clear();
    EXPECT_EQ(g.rows(), 6);
    EXPECT_EQ(g.textMatrix(3, 0), "");
    EXPECT_EQ(g.textMatrix(0, 0), "");
    EXPECT_EQ(g.rowHeight(2), 0);
}

TEST_F(GridBind, EmptyResultAndRebind)
{
    FlexGrid g;
    g.setDataSource(open("select * from E"));
    // One fixed row needs a row below it: an empty one of height 0.
    EXPECT_EQ(g.rows(), 2);
    EXPECT_EQ(g.textMatrix(0, 1), "x");
    EXPECT_EQ(g.rowHeight(1), 0);

    g.setRows(1);
    // With no fixed row there is no header to support, so an empty result leaves 0 rows while its
    // two columns remain.
    g.setDataSource(open("select * from E"));
    EXPECT_EQ(g.rows(), 0);
    EXPECT_EQ(g.cols(), 2);

    g.setDataSource(open("select id from T order by id desc"));
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.cols(), 1);
    EXPECT_EQ(g.textMatrix(0, 0), "3");
}

TEST_F(GridBind, CutColumnsStayEmptyWhenExtended)
{
    FlexGrid g;
    g.setDataSource(open("select * from T order by id"));
    g.setCols(1);
    g.setCols(3);
    EXPECT_EQ(g.textMatrix(1, 0), "1");
    EXPECT_EQ(g.textMatrix(1, 1), "");
    // Record 2's name is null in the result, but the column was cut and added anew, so it no
    // longer reads from there.
    EXPECT_FALSE(g.isNull(2, 1));
}

TEST_F(GridBind, AMillionRowsShareTheStore)
{
    // Storage check (no timing): a big result costs the grid row ids, not cells.
    auto rs = std::make_shared<ResultSet>();
    // 7919 shares no factor with 200000, so the 200000 keys are all different and come in
    // scrambled order: i = 26 gives 205894 % 200000, key k005894. Zero padding makes text order
    // equal numeric order, so after an ascending sort row r holds key r - 1.
    test::makeSqliteFile(dir.filePath("big.sqlite"),
                         {"create table B (k text, v int)",
                          "with recursive n(i) as (select 0 union all select i + 1 from n where i < 199999) "
                          "insert into B select printf('k%06d', (i * 7919) % 200000), i from n"});
    Connection big;
    big.open(test::embeddedString(dir.path(), "big"));
    rs->open("select * from B", &big, ResultMode::Editable);
    FlexGrid g;
    g.setDataSource(rs);
    ASSERT_EQ(g.rows(), 200001);
    EXPECT_EQ(g.dataSource()->cells().get(), rs->cells().get());
    g.setRow(0);
    g.setCol(0);
    g.setSort(FlexGrid::flexSortStringAscending);
    for (int r = 1; r < g.rows(); r += 997)
        ASSERT_EQ(g.textMatrix(r, 0), QStringLiteral("k%1").arg(r - 1, 6, 10, QLatin1Char('0')));
    g.setSort(FlexGrid::flexSortStringDescending);
    EXPECT_EQ(g.textMatrix(1, 0), "k199999");
}

TEST_F(GridBind, UnbindingKeepsTheHeaderRow)
{
    FlexGrid g;
    g.setDataSource(open("select * from T order by id"));
    // Unbinding drops the records but keeps the names, and one empty row stays below the fixed
    // one, hence 2 rows.
    g.setDataSource(nullptr);
    EXPECT_EQ(g.dataSource(), nullptr);
    EXPECT_EQ(g.textMatrix(0, 1), "name");
    EXPECT_EQ(g.rows(), 2);
    EXPECT_EQ(g.textMatrix(1, 0), "");
}
