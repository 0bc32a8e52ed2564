/*
 * Checks how sortGridByHeader sorts a FlexGrid's records by the column under the mouse and marks
 * that column's header with an arrow. The tests fill the grids directly, and doubleClick sets the
 * mouse cell before calling the sort, so no real mouse event takes part. The arrow left in the
 * header is the state that decides the next direction, so a second double-click on the same column
 * depends on the first. Hand-filled grids name a column's kind in the type row, while the last
 * test leaves that row empty and relies on a bound result's field types.
 */
#include "filter/HeaderSort.h"
#include "db/Connection.h"
#include "db/DbTestSupport.h"
#include "db/ResultSet.h"
#include "grid/FlexGrid.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using nv::FlexGrid;
using nv::sortGridByHeader;

namespace {

// U+2193 is ↓, the mark of a descending sort; U+2191 below is ↑, the mark of an ascending one.
const QString Down = QString(QChar(0x2193));
const QString Up = QString(QChar(0x2191));

// Reads a column as the grid holds it now, from row from to the last row. The tests pass 3 for a
// grid with three header rows, so only the records are compared.
QStringList column(const FlexGrid &g, int c, int from)
{
    QStringList out;
    for (int r = from; r < g.rows(); ++r)
        out << g.textMatrix(r, c);
    return out;
}

/// The view grid's layout: caption row, field-name row, hidden type row, records.
void viewGrid(FlexGrid &g, const QStringList &captions, const QStringList &names, const QList<QStringList> &records,
              const QString &types = QStringLiteral("int\tnvarchar\tint"))
{
    g.setRows(1);
    g.clear();
    g.setCols(int(names.size()));
    g.setRows(0);
    // The records go in first as rows 0 onwards; inserting the header rows at 0, 1 and 2
    // afterwards pushes them down to row 3.
    for (const QStringList &r : records)
        g.addItem(r.join('\t'));
    g.setFixedRows(0);
    g.addItem(captions.join('\t'), 0);
    g.addItem(names.join('\t'), 1);
    g.addItem(types, 2);
    g.setRowHeight(2, 0);
    // Three rows here means there were no records. An empty row of height 0 is then added, so the
    // grid has four rows and at least one lies below the three fixed ones.
    if (g.rows() == 3) {
        g.addItem(QString());
        g.setRowHeight(3, 0);
    }
    g.setFixedRows(3);
    g.setRowHeight(0, 300);
    g.setRowHeight(1, 300);
}

// The sort takes its column from the grid's mouse cell, so the cell must be set before the call. A
// column of -1 stands for a mouse outside the columns.
void doubleClick(FlexGrid &g, int row, int col)
{
    g.setMouseCell(row, col);
    sortGridByHeader(g);
}

// Each test starts from the same unmarked grid. The quantities hold a tie (ids 2 and 4 both have
// 9) to show whether equal keys keep their order, and the names differ in case to show how text is
// compared.
class HeaderSortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewGrid(g, {QString::fromUtf8("编号"), QString::fromUtf8("名称"), QString::fromUtf8("数量")},
                 {"id", "name", "qty"}, {{"1", "b", "10"}, {"2", "A", "9"}, {"3", "a", "100"}, {"4", "B", "9"}});
    }
    FlexGrid g;
};

} // namespace

TEST_F(HeaderSortTest, ThreeDoubleClicksAlternateDescendingAscending)
{
    // qty is an int column (type row): by value.
    doubleClick(g, 0, 2);
    EXPECT_EQ(g.textMatrix(0, 2), QString::fromUtf8("数量") + Down);
    // Text order would give 9, 9, 100, 10 here, so this result proves a comparison by value.
    EXPECT_EQ(column(g, 2, 3), (QStringList{"100", "10", "9", "9"}));
    EXPECT_EQ(column(g, 0, 3), (QStringList{"3", "1", "2", "4"})); // equal keys keep their order
    doubleClick(g, 1, 2);                                          // any header row: the column under the mouse counts
    EXPECT_EQ(g.textMatrix(0, 2), QString::fromUtf8("数量") + Up);
    EXPECT_EQ(column(g, 2, 3), (QStringList{"9", "9", "10", "100"}));
    doubleClick(g, 0, 2);
    EXPECT_EQ(g.textMatrix(0, 2), QString::fromUtf8("数量") + Down);
    EXPECT_EQ(column(g, 2, 3), (QStringList{"100", "10", "9", "9"}));
    // Header rows never move; the field-name row carries no mark.
    EXPECT_EQ(g.textMatrix(1, 2), "qty");
    EXPECT_EQ(g.textMatrix(2, 0), "int");
}

TEST_F(HeaderSortTest, AnotherColumnDropsTheOldMark)
{
    doubleClick(g, 0, 0);
    doubleClick(g, 0, 1);
    EXPECT_EQ(g.textMatrix(0, 0), QString::fromUtf8("编号"));
    EXPECT_EQ(g.textMatrix(0, 1), QString::fromUtf8("名称") + Down);
    // Descending by character code: b (98), a (97), B (66), A (65). A comparison that ignored case
    // would put the two b's next to each other.
    EXPECT_EQ(column(g, 1, 3), (QStringList{"b", "a", "B", "A"})); // case-sensitive
}

// The current row stays an index and does not follow its record. Row 4 holds id 2 at first; sorted
// descending by id the records read 4, 3, 2, 1, so row 4 then holds id 3. The current column ends
// on the last one, index 2.
TEST_F(HeaderSortTest, CurrentRowIndexKeptAndCurrentColumnLast)
{
    g.setRow(4);
    g.setCol(0);
    const QString before = g.textMatrix(4, 0);
    doubleClick(g, 0, 0);
    EXPECT_EQ(g.row(), 4);
    EXPECT_EQ(g.col(), 2);
    EXPECT_NE(g.textMatrix(4, 0), before);
}

// A header text before the double-click and the text wanted after it.
struct MarkCase {
    const char *name;
    QString header;
    QString want;
};

class HeaderSortMarks : public ::testing::TestWithParam<MarkCase> {};

// A header ending in ↓ turns to ↑, and every other start here gives ↓. An old arrow is replaced
// and not added to: "abc↑" becomes "abc↓", and a header of just ↑ becomes just ↓.
TEST_P(HeaderSortMarks, FirstDoubleClickMarksDescending)
{
    FlexGrid g;
    g.setCols(2);
    g.setRows(4);
    g.setTextMatrix(0, 0, GetParam().header);
    // This column is not clicked, yet its old mark must go as well.
    g.setTextMatrix(0, 1, "other" + Up);
    g.setTextMatrix(1, 0, "x");
    g.setTextMatrix(2, 0, "z");
    g.setTextMatrix(3, 0, "y");
    doubleClick(g, 0, 0);
    EXPECT_EQ(g.textMatrix(0, 0), GetParam().want) << GetParam().name;
    EXPECT_EQ(g.textMatrix(0, 1), "other") << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderSortMarks,
                         ::testing::Values(MarkCase{"empty", "", Down}, MarkCase{"plain", "abc", "abc" + Down},
                                           MarkCase{"ends up arrow", "abc" + Up, "abc" + Down},
                                           MarkCase{"ends down arrow", "abc" + Down, "abc" + Up},
                                           MarkCase{"only an arrow", Up, Down}),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter name, so "ends up arrow" becomes "ends_up_arrow".
                             QString n = QString::fromUtf8(info.param.name);
                             n.replace(' ', '_');
                             return n.toStdString();
                         });

TEST_F(HeaderSortTest, HiddenCaptionRowPutsMarkOnFieldNameRow)
{
    // The mark goes on the first header row that has a height, so hiding row 0 moves it to row 1.
    g.setRowHeight(0, 0); // caption mode "英文"
    doubleClick(g, 1, 0);
    EXPECT_EQ(g.textMatrix(1, 0), "id" + Down);
    EXPECT_EQ(g.textMatrix(0, 0), QString::fromUtf8("编号"));
    // Back to both rows: the caption row is the mark row again; the old mark stays.
    g.setRowHeight(0, 300);
    // Old marks are dropped only in the row that now takes the mark, which is why the one on row 1
    // survives this double-click.
    doubleClick(g, 0, 1);
    EXPECT_EQ(g.textMatrix(0, 1), QString::fromUtf8("名称") + Down);
    EXPECT_EQ(g.textMatrix(1, 0), "id" + Down);
}

TEST(HeaderSort, MarkRowIsFirstShownRowUpToFixedCount)
{
    // All header rows hidden: the first row below them (index = fixed count) is the mark row.
    FlexGrid g;
    g.setCols(1);
    g.setRows(4);
    g.setFixedRows(2);
    g.setRowHeight(0, 0);
    g.setRowHeight(1, 0);
    g.setTextMatrix(2, 0, "m");
    g.setTextMatrix(3, 0, "n");
    // The order of sorting and marking shows here: an arrow put on "m" before the sort would
    // travel with it down to row 3.
    doubleClick(g, 0, 0);
    // Sorted descending (n, m); the mark goes on what row 2 shows after the sort.
    EXPECT_EQ(g.textMatrix(2, 0), "n" + Down);
    EXPECT_EQ(g.textMatrix(3, 0), "m");
    FlexGrid h;
    h.setCols(1);
    h.setRows(2);
    h.setRowHeight(0, 0);
    h.setRowHeight(1, 0);
    h.setTextMatrix(0, 0, "caption");
    doubleClick(h, 0, 0); // no row shown: row 0
    EXPECT_EQ(h.textMatrix(0, 0), "caption" + Down);
}

TEST(HeaderSort, NoRecordsAndNoFixedRowsStillEndDrawingOn)
{
    FlexGrid g;
    g.setRows(1); // no fixed rows, nothing to sort
    g.setTextMatrix(0, 0, "only");
    int changes = 0;
    // Connected after the grid is filled, so only signals caused by the double-click are counted.
    // More than one would mean that intermediate steps were announced too.
    QObject::connect(&g, &FlexGrid::changed, [&changes] { ++changes; });
    doubleClick(g, 0, 1);
    EXPECT_TRUE(g.redraw());
    EXPECT_EQ(changes, 1); // drawn once
    EXPECT_EQ(g.textMatrix(0, 1), Down);

    FlexGrid e;
    viewGrid(e, {"a", "b", "c"}, {"x", "y", "z"}, {});
    doubleClick(e, 0, 1);
    // Three header rows and the hidden empty row that viewGrid adds; the sort neither removes nor
    // adds a row.
    EXPECT_EQ(e.rows(), 4);
    EXPECT_EQ(e.textMatrix(0, 1), "b" + Down);
    EXPECT_TRUE(e.redraw());
}

TEST(HeaderSort, MouseOutsideColumnsOnlyClearsMarks)
{
    FlexGrid g;
    g.setRows(3);
    g.setTextMatrix(0, 0, "a" + Down);
    g.setTextMatrix(1, 0, "1");
    g.setTextMatrix(2, 0, "2");
    // With no column to sort by, the records stay as they are; a descending sort would have put
    // "2" in row 1.
    doubleClick(g, 0, -1);
    EXPECT_EQ(g.textMatrix(0, 0), "a");
    EXPECT_EQ(g.textMatrix(1, 0), "1");
}

// One column's type text and values in insertion order, with the order wanted after the first
// double-click and after the second.
struct KindCase {
    const char *name;
    const char *type; // the type row's text
    QStringList values, descending, ascending;
};

class HeaderSortByKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(HeaderSortByKind, NumbersByValueDatesByTimeTextInPinyinOrder)
{
    const KindCase &p = GetParam();
    FlexGrid g;
    QList<QStringList> records;
    for (const QString &v : p.values)
        records << QStringList{v, "r"};
    viewGrid(g, {"c", "d"}, {"x", "y"}, records, QString::fromUtf8(p.type) + "\tint");
    // The header starts without a mark, so this sort is descending; the ↓ it leaves makes the next
    // one ascending.
    doubleClick(g, 0, 0);
    EXPECT_EQ(column(g, 0, 3), p.descending) << p.name;
    doubleClick(g, 0, 0);
    EXPECT_EQ(column(g, 0, 3), p.ascending) << p.name;
}

// Several cases fail under a simpler comparison. As doubles, 9007199254740993 and 9007199254740992
// are equal, so the ascending sort could not swap them. As text, "2024-1-5 8:00" would come after
// "2024-01-05 08:30:00", though it is half an hour earlier. Blanks rank below every value and
// "n/a" above the numbers, in both directions. In the nvarchar case Latin letters rank below
// Chinese text, which follows pinyin: an, bei, shang.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderSortByKind,
    ::testing::Values(
        KindCase{"money blank first ascending",
                 "money",
                 {"998.75", "5914.95", "", "-3", "100"},
                 {"5914.95", "998.75", "100", "-3", ""},
                 {"", "-3", "100", "998.75", "5914.95"}},
        KindCase{"int", "int", {"9", "100", "10"}, {"100", "10", "9"}, {"9", "10", "100"}},
        KindCase{"decimal integers and fractions",
                 "decimal(18, 2)",
                 {"2", "10.5", "-0.5", "10"},
                 {"10.5", "10", "2", "-0.5"},
                 {"-0.5", "2", "10", "10.5"}},
        KindCase{"bigint ids beyond a double's precision",
                 "bigint",
                 {"9007199254740993", "9007199254740992"},
                 {"9007199254740993", "9007199254740992"},
                 {"9007199254740992", "9007199254740993"}},
        KindCase{"number words after the values ascending",
                 "int",
                 {"5", "n/a", "", "12"},
                 {"n/a", "12", "5", ""},
                 {"", "5", "12", "n/a"}},
        KindCase{"script result type code of a decimal",
                 "131",
                 {"1.5", "10", "-2"},
                 {"10", "1.5", "-2"},
                 {"-2", "1.5", "10"}},
        KindCase{"datetime",
                 "datetime",
                 {"2024-01-05 08:30:00", "2023-12-31 23:59:59", "", "2024-1-5 8:00"},
                 {"2024-01-05 08:30:00", "2024-1-5 8:00", "2023-12-31 23:59:59", ""},
                 {"", "2023-12-31 23:59:59", "2024-1-5 8:00", "2024-01-05 08:30:00"}},
        KindCase{"script result type code of a timestamp",
                 "135",
                 {"2024-02-01", "2024-1-15"},
                 {"2024-02-01", "2024-1-15"},
                 {"2024-1-15", "2024-02-01"}},
        KindCase{"nvarchar",
                 "nvarchar",
                 {QString::fromUtf8("上海"), QString::fromUtf8("北京"), QString::fromUtf8("安徽"), "a", "B"},
                 {QString::fromUtf8("上海"), QString::fromUtf8("北京"), QString::fromUtf8("安徽"), "a", "B"},
                 {"B", "a", QString::fromUtf8("安徽"), QString::fromUtf8("北京"), QString::fromUtf8("上海")}},
        KindCase{"varchar digits stay text", "varchar", {"9", "100", "10"}, {"9", "100", "10"}, {"10", "100", "9"}}),
    [](const auto &info) {
        // The apostrophe in "double's" is not allowed in a test name either, so it is replaced
        // along with the spaces.
        QString n = QString::fromUtf8(info.param.name);
        n.replace(' ', '_').replace('\'', '_').replace(',', '_');
        return n.toStdString();
    });

TEST(HeaderSortBound, TheResultsFieldTypesDecideAndNullsComeFirstAscending)
{
    // A table the dictionary does not know: empty header rows, so only the
    // result's field types tell the columns' kinds.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    nv::test::makeSqliteFile(dir.filePath("data.sqlite"),
                             {"create table V (md money, qty int, made datetime, name nvarchar(20))",
                              QString::fromUtf8("insert into V values (998.75, 9, '2024-01-05 08:30:00', '北京')"),
                              QString::fromUtf8("insert into V values (5914.95, 100, '2023-12-31 23:59:59', '上海')"),
                              "insert into V values (null, null, null, null)",
                              "insert into V values (-20.5, 10, '2024-02-29 00:00:00', '')",
                              "insert into V values (100, -1, '2024-1-5', 'a')"});
    // Locals are destroyed in reverse order, so the grid and the result go before the connection
    // they were opened on, and the connection goes before the directory holding its database file.
    nv::Connection conn;
    conn.open(nv::test::embeddedString(dir.path(), "data"));
    auto rs = std::make_shared<nv::ResultSet>();
    rs->open("select * from V", &conn, nv::ResultMode::Editable);
    FlexGrid g;
    g.setRows(1);
    g.setDataSource(rs);
    g.setFixedRows(0);
    // Three tabs make four empty cells, one for each column of V. The rows are inserted above the
    // bound records, which then start at row 3 as in the other grids.
    for (int r = 0; r < 3; ++r)
        g.addItem("\t\t\t", r);
    g.setRowHeight(2, 0);
    g.setFixedRows(3);
    // Writes Null as "<null>", because the name column holds both a Null and an empty text and the
    // two must be told apart in the order.
    auto shown = [&g](int c) {
        QStringList out;
        for (int r = 3; r < g.rows(); ++r)
            out << (g.isNull(r, c) ? QStringLiteral("<null>") : g.textMatrix(r, c));
        return out;
    };
    struct Case {
        int col;
        QStringList descending, ascending;
    };
    // In the date column "2024-1-5" has no time and counts as midnight, so it ranks just below
    // 08:30 of the same day. In the name column the empty text ranks above Null.
    const Case cases[] = {
        // money shows its four places, as SQL Server's tools show it
        {0,
         {"5914.9500", "998.7500", "100.0000", "-20.5000", "<null>"},
         {"<null>", "-20.5000", "100.0000", "998.7500", "5914.9500"}},
        {1, {"100", "10", "9", "-1", "<null>"}, {"<null>", "-1", "9", "10", "100"}},
        {2,
         {"2024-02-29 00:00:00", "2024-01-05 08:30:00", "2024-1-5", "2023-12-31 23:59:59", "<null>"},
         {"<null>", "2023-12-31 23:59:59", "2024-1-5", "2024-01-05 08:30:00", "2024-02-29 00:00:00"}},
        {3,
         {QString::fromUtf8("上海"), QString::fromUtf8("北京"), "a", "", "<null>"},
         {"<null>", "", "a", QString::fromUtf8("北京"), QString::fromUtf8("上海")}},
    };
    // The cases share one grid, so each starts from the order the previous one left. Its own
    // header has no mark yet, so the first double-click still sorts descending.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.col);
        doubleClick(g, 0, c.col);
        EXPECT_EQ(shown(c.col), c.descending);
        doubleClick(g, 0, c.col);
        EXPECT_EQ(shown(c.col), c.ascending);
    }
}
