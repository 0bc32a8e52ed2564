#include "grid/FlexGrid.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>

using nv::FlexGrid;

namespace {

struct Shape {
    const char *name;
    int rows;
    QStringList alphabet; // pieces a text is made of
    int maxPieces;
};

/// Random texts with long shared beginnings, empty texts, Chinese and a NUL,
/// sorted by the grid and by a plain stable sort of their UTF-8 bytes.
void checkAgainstReference(const Shape &shape, bool descending, quint32 seed)
{
    QRandomGenerator rnd(seed);
    QStringList texts;
    for (int i = 0; i < shape.rows; ++i) {
        QString t;
        const int pieces = int(rnd.bounded(shape.maxPieces + 1));
        for (int p = 0; p < pieces; ++p)
            t += shape.alphabet[int(rnd.bounded(int(shape.alphabet.size())))];
        texts << t;
    }
    FlexGrid g;
    g.setRedraw(false);
    g.setCols(2);
    g.setRows(1); // the fixed row
    g.setFixedRows(0);
    for (int i = 0; i < texts.size(); ++i)
        g.addItem(texts[i] + '\t' + QString::number(i));
    g.setFixedRows(1);
    g.setRow(0);
    g.setCol(0);
    g.setSort(descending ? FlexGrid::flexSortStringDescending : FlexGrid::flexSortStringAscending);

    std::vector<int> order(size_t(texts.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::vector<QByteArray> utf8;
    for (const QString &t : texts)
        utf8.push_back(t.toUtf8());
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return descending ? utf8[size_t(b)] < utf8[size_t(a)] : utf8[size_t(a)] < utf8[size_t(b)];
    });
    for (size_t i = 0; i < order.size(); ++i) {
        ASSERT_EQ(g.textMatrix(int(i) + 1, 1).toInt(), order[i])
            << shape.name << (descending ? " descending" : " ascending") << " at " << i << ": "
            << g.textMatrix(int(i) + 1, 0).toStdString();
    }
}

} // namespace

class GridSortReference : public ::testing::TestWithParam<Shape> {};

TEST_P(GridSortReference, MatchesAStableByteSort)
{
    for (quint32 seed : {1u, 2u, 3u}) {
        checkAgainstReference(GetParam(), false, seed);
        checkAgainstReference(GetParam(), true, seed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, GridSortReference,
    ::testing::Values(Shape{"small", 20, {"a", "b", "B"}, 3}, Shape{"few letters many rows", 3000, {"a", "b"}, 12},
                      Shape{"long shared beginning", 2000, {"prefix-000000000000-", "x", "y"}, 4},
                      Shape{
                          "chinese and arrows", 2000, {QString::fromUtf8("用友"), QString::fromUtf8("↓"), "A", "z"}, 5},
                      Shape{"trailing nul", 1500, {"ab", QString(QChar(0)), "c"}, 6},
                      Shape{"numbers as text", 5000, {"1", "0", "9"}, 4}),
    [](const auto &info) {
        QString n = QString::fromUtf8(info.param.name);
        n.replace(' ', '_');
        return n.toStdString();
    });

TEST(GridSortReferenceBig, IdenticalKeysKeepTheirOrder)
{
    FlexGrid g;
    g.setRedraw(false);
    g.setCols(2);
    g.setRows(1);
    g.setFixedRows(0);
    for (int i = 0; i < 10000; ++i)
        g.addItem(QStringLiteral("same text longer than sixteen bytes\t%1").arg(i));
    g.setFixedRows(1);
    g.setRow(0);
    g.setCol(0);
    g.setSort(FlexGrid::flexSortStringDescending);
    for (int r = 1; r < g.rows(); r += 101)
        ASSERT_EQ(g.textMatrix(r, 1).toInt(), r - 1);
}
