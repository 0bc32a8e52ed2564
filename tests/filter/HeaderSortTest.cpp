#include "filter/HeaderSort.h"
#include "grid/FlexGrid.h"

#include <gtest/gtest.h>

using nv::FlexGrid;
using nv::sortGridByHeader;

namespace {

const QString Down = QString(QChar(0x2193));
const QString Up = QString(QChar(0x2191));

QStringList column(const FlexGrid &g, int c, int from)
{
    QStringList out;
    for (int r = from; r < g.rows(); ++r)
        out << g.textMatrix(r, c);
    return out;
}

/// The view grid's layout: caption row, field-name row, hidden type row, records.
void viewGrid(FlexGrid &g, const QStringList &captions, const QStringList &names, const QList<QStringList> &records)
{
    g.setRows(1);
    g.clear();
    g.setCols(int(names.size()));
    g.setRows(0);
    for (const QStringList &r : records)
        g.addItem(r.join('\t'));
    g.setFixedRows(0);
    g.addItem(captions.join('\t'), 0);
    g.addItem(names.join('\t'), 1);
    g.addItem(QStringLiteral("int\tnvarchar\tint"), 2);
    g.setRowHeight(2, 0);
    if (g.rows() == 3) {
        g.addItem(QString());
        g.setRowHeight(3, 0);
    }
    g.setFixedRows(3);
    g.setRowHeight(0, 300);
    g.setRowHeight(1, 300);
}

void doubleClick(FlexGrid &g, int row, int col)
{
    g.setMouseCell(row, col);
    sortGridByHeader(g);
}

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
    doubleClick(g, 0, 2);
    EXPECT_EQ(g.textMatrix(0, 2), QString::fromUtf8("数量") + Down);
    EXPECT_EQ(column(g, 2, 3), (QStringList{"9", "9", "100", "10"}));
    EXPECT_EQ(column(g, 0, 3), (QStringList{"2", "4", "3", "1"})); // equal keys keep their order
    doubleClick(g, 1, 2);                                          // any header row: the column under the mouse counts
    EXPECT_EQ(g.textMatrix(0, 2), QString::fromUtf8("数量") + Up);
    EXPECT_EQ(column(g, 2, 3), (QStringList{"10", "100", "9", "9"}));
    doubleClick(g, 0, 2);
    EXPECT_EQ(g.textMatrix(0, 2), QString::fromUtf8("数量") + Down);
    EXPECT_EQ(column(g, 2, 3), (QStringList{"9", "9", "100", "10"}));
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
    EXPECT_EQ(column(g, 1, 3), (QStringList{"b", "a", "B", "A"})); // case-sensitive
}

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

struct MarkCase {
    const char *name;
    QString header;
    QString want;
};

class HeaderSortMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(HeaderSortMarks, FirstDoubleClickMarksDescending)
{
    FlexGrid g;
    g.setCols(2);
    g.setRows(4);
    g.setTextMatrix(0, 0, GetParam().header);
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
                             QString n = QString::fromUtf8(info.param.name);
                             n.replace(' ', '_');
                             return n.toStdString();
                         });

TEST_F(HeaderSortTest, HiddenCaptionRowPutsMarkOnFieldNameRow)
{
    g.setRowHeight(0, 0); // caption mode "英文"
    doubleClick(g, 1, 0);
    EXPECT_EQ(g.textMatrix(1, 0), "id" + Down);
    EXPECT_EQ(g.textMatrix(0, 0), QString::fromUtf8("编号"));
    // Back to both rows: the caption row is the mark row again; the old mark stays.
    g.setRowHeight(0, 300);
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
    QObject::connect(&g, &FlexGrid::changed, [&changes] { ++changes; });
    doubleClick(g, 0, 1);
    EXPECT_TRUE(g.redraw());
    EXPECT_EQ(changes, 1); // drawn once
    EXPECT_EQ(g.textMatrix(0, 1), Down);

    FlexGrid e;
    viewGrid(e, {"a", "b", "c"}, {"x", "y", "z"}, {});
    doubleClick(e, 0, 1);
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
    doubleClick(g, 0, -1);
    EXPECT_EQ(g.textMatrix(0, 0), "a");
    EXPECT_EQ(g.textMatrix(1, 0), "1");
}
