// Reading every value in the view grid: text cut by its column ends in "…"
// with the whole text as the tooltip, numbers right-aligned with their
// scale, and a double-click on a column border fitting the column while one
// on the header text still reaches the window (which sorts).

#include "db/Connection.h"
#include "db/DbTestSupport.h"
#include "db/ResultSet.h"
#include "grid/FlexGridView.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <gtest/gtest.h>

using namespace nv;

namespace {

QString U(const char *s)
{
    return QString::fromUtf8(s);
}

/// A view bound to a SQLite table of text, decimal(18,2) and int columns
/// under one fixed row of field names.
class GridRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        test::makeSqliteFile(
            dir.filePath("read.sqlite"),
            {"create table T (id int primary key, memo nvarchar(200), amount decimal(18,2), "
             "price money, qty int)",
             "insert into T values (1, '北京市海淀区中关村大街一号的一条很长的备注', 29962.4, 12.5, 7)",
             "insert into T values (2, 'short', 100, 3, 12345)", "insert into T values (3, null, 0.125, null, -1)"});
        conn.open(test::embeddedString(dir.path(), "read"));
        rs = std::make_shared<ResultSet>();
        rs->open("select * from T order by id", &conn, ResultMode::Editable);
        view.grid().setDataSource(rs);
        for (int c = 0; c < view.grid().cols(); ++c)
            view.grid().setColWidth(c, 1200);
        view.resize(700, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QTemporaryDir dir;
    Connection conn;
    std::shared_ptr<ResultSet> rs;
    FlexGridView view;
};

/// Columns of the image where the cell has any dark pixel.
std::pair<int, int> inkSpan(const QImage &img, const QRect &cell)
{
    int left = -1, right = -1;
    for (int x = cell.left(); x < cell.right(); ++x)
        for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
            if (img.pixelColor(x, y).lightness() < 128) {
                if (left < 0)
                    left = x;
                right = x;
            }
    return {left, right};
}

} // namespace

TEST_F(GridRead, DecimalsKeepTheirScaleAndNumbersStandRight)
{
    const FlexGrid &g = view.grid();
    EXPECT_EQ(g.textMatrix(1, 2), "29962.40");
    EXPECT_EQ(g.textMatrix(2, 2), "100.00");
    EXPECT_EQ(g.textMatrix(3, 2), "0.125"); // more digits than declared: all kept
    EXPECT_EQ(g.textMatrix(1, 3), "12.5000");
    EXPECT_EQ(g.textMatrix(1, 4), "7");
    EXPECT_TRUE(g.isNumberColumn(2));
    EXPECT_TRUE(g.isNumberColumn(4));
    EXPECT_FALSE(g.isNumberColumn(1));

    const QImage img = view.viewport()->grab().toImage();
    const QRect number = view.visualCellRect(1, 4), text = view.visualCellRect(2, 1);
    const auto [numLeft, numRight] = inkSpan(img, number);
    const auto [textLeft, textRight] = inkSpan(img, text);
    ASSERT_GE(numLeft, 0);
    ASSERT_GE(textLeft, 0);
    EXPECT_GT(numLeft, number.center().x()) << "a number is drawn at the right of its cell";
    EXPECT_GE(numRight, number.right() - FlexGridView::TextPadding - 3);
    EXPECT_LT(textRight, text.center().x()) << "text stays at the left";
    EXPECT_LE(textLeft, text.left() + FlexGridView::TextPadding + 2);
}

TEST_F(GridRead, CutValuesShowWholeInTheTooltip)
{
    const QString memo = U("北京市海淀区中关村大街一号的一条很长的备注");
    const QPoint cut = view.visualCellRect(1, 1).center(), whole = view.visualCellRect(2, 1).center();
    EXPECT_EQ(view.cutTextAt(cut), memo);
    EXPECT_EQ(view.cutTextAt(whole), QString());
    EXPECT_EQ(view.cutTextAt(view.visualCellRect(3, 1).center()), QString()); // Null: nothing to show

    // The text drawn ends in "…": the ink reaches the cell's right padding,
    // short of it by less than the character that did not fit (a width that
    // depends on the system's font).
    const QImage img = view.viewport()->grab().toImage();
    const QRect cell = view.visualCellRect(1, 1);
    const int oneCharacter = std::max(12, view.fontMetrics().horizontalAdvance(QChar(0x4E2D)) + 4);
    EXPECT_GE(inkSpan(img, cell).second, cell.right() - FlexGridView::TextPadding - oneCharacter);

    // The tooltip event shows it.
    QHelpEvent help(QEvent::ToolTip, cut, view.viewport()->mapToGlobal(cut));
    QApplication::sendEvent(view.viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), memo);
    QHelpEvent none(QEvent::ToolTip, whole, view.viewport()->mapToGlobal(whole));
    QApplication::sendEvent(view.viewport(), &none);
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 2000); // a cell shown whole has none
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(GridRead, WhatIsDrawnFollowsTheTextTheFontAndTheColumnWidth)
{
    // The view keeps each text laid out from one paint to the next: what it
    // draws must follow the cell's text, the font and the column's width.
    auto ink = [&](int row, int col) {
        view.viewport()->repaint();
        return inkSpan(view.viewport()->grab().toImage(), view.visualCellRect(row, col));
    };
    view.grid().setColWidth(1, 6000);
    const auto shortText = ink(2, 1);
    ASSERT_GE(shortText.first, 0);
    view.grid().setTextMatrix(2, 1, QStringLiteral("short and a little longer"));
    const auto longer = ink(2, 1);
    EXPECT_GT(longer.second, shortText.second + 20) << "the new text is drawn, not the one laid out before";

    QFont big = view.font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    view.setFont(big);
    const auto bigger = ink(2, 1);
    EXPECT_GT(bigger.second - bigger.first, (longer.second - longer.first) * 5 / 4) << "drawn in the new font";

    // A text far longer than any cell is cut with "…" at the cell's right padding.
    view.grid().setTextMatrix(2, 1, QString(100000, QChar(0x957F)) + QStringLiteral("END"));
    const QRect cell = view.visualCellRect(2, 1);
    const int oneCharacter = std::max(12, QFontMetrics(big).horizontalAdvance(QChar(0x4E2D)) + 4);
    const auto cut = ink(2, 1);
    EXPECT_GE(cut.second, cell.right() - FlexGridView::TextPadding - oneCharacter);
    EXPECT_LE(cut.second, cell.right());
    EXPECT_EQ(view.cutTextAt(cell.center()).size(), 100003);

    // A narrower column cuts what fitted before.
    view.grid().setTextMatrix(3, 1, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    const auto wide = ink(3, 1);
    view.grid().setColWidth(1, 1200);
    const auto narrow = ink(3, 1);
    EXPECT_LT(narrow.second, wide.second);
    EXPECT_LE(narrow.second, view.visualCellRect(3, 1).right());
}

TEST_F(GridRead, DoubleClickOnABorderFitsTheColumnOnTheTextSorts)
{
    int doubles = 0;
    QObject::connect(&view, &FlexGridView::doubleClicked, [&] { ++doubles; });
    const QRect header = view.visualCellRect(0, 1);
    const QPoint border(header.right() + 1, header.center().y());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, border);
    EXPECT_EQ(doubles, 0) << "a border double-click is not a header double-click";
    const QString memo = U("北京市海淀区中关村大街一号的一条很长的备注");
    const int needed = view.fontMetrics().horizontalAdvance(memo) + 2 * FlexGridView::TextPadding;
    EXPECT_GE(view.grid().colPixels(1), needed);
    EXPECT_LE(view.grid().colPixels(1), needed + 3);
    EXPECT_EQ(view.cutTextAt(view.visualCellRect(1, 1).center()), QString());
    EXPECT_EQ(view.grid().colWidth(2), 1200); // the others stay

    // Narrowed again, the column fits the widest of the rows; a short column fits its header.
    view.grid().setColWidth(4, 200);
    const QRect qty = view.visualCellRect(0, 4);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(qty.right() + 1, qty.center().y()));
    EXPECT_EQ(view.grid().colPixels(4),
              std::max(view.fontMetrics().horizontalAdvance("12345"), view.fontMetrics().horizontalAdvance("qty")) +
                  2 * FlexGridView::TextPadding + 1);

    // On the header text: the window's double-click (its sort).
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.visualCellRect(0, 2).center());
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(view.grid().mouseRow(), 0);
    EXPECT_EQ(view.grid().mouseCol(), 2);
}

TEST(GridReadWide, AFitNeverGoesBeyondTheView)
{
    FlexGridView view;
    FlexGrid &g = view.grid();
    g.setCols(2);
    g.setRows(1);
    g.addItem(QString(400, u'x') + QStringLiteral("\tb"));
    view.resize(300, 150);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.fitColumnToContents(0);
    EXPECT_LE(g.colPixels(0), view.viewport()->width() + 1);
    EXPECT_GT(g.colPixels(0), view.viewport()->width() - 2);
}
