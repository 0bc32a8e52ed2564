/*
 * Checks the grid's sorting against independent references. Random texts go into a FlexGrid with
 * their original index in the second column, are sorted there, and the index column read back is
 * compared with a std::stable_sort of their code page 936 bytes, so both order and stability are
 * checked. The later tests call nv::gridsort directly: collationKey on a hand-ordered list, the
 * number and date readers on accepted and refused texts, and CellKeys against a stable sort by
 * group and value. The random generators have fixed seeds, so a failing run can be repeated.
 */
#include "grid/GridSort.h"
#include "grid/FlexGrid.h"
#include "text/Encoding.h"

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
/// sorted by the grid and by a plain stable sort of their code page 936
/// bytes (every piece is in the code page).
void checkAgainstReference(const Shape &shape, bool descending, quint32 seed)
{
    QRandomGenerator rnd(seed);
    QStringList texts;
    for (int i = 0; i < shape.rows; ++i) {
        QString t;
        // bounded() excludes its argument, so the + 1 lets maxPieces itself occur: with maxPieces
        // 3 a text has 0 to 3 pieces, and 0 gives the empty text.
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
    // The tab splits the item into the two columns, so a piece in a Shape's alphabet must not
    // contain a tab or the index would land in the wrong column.
    for (int i = 0; i < texts.size(); ++i)
        g.addItem(texts[i] + '\t' + QString::number(i));
    // Row 0 becomes fixed before the sort and stays out of it; the sorted texts therefore start at
    // row 1.
    g.setFixedRows(1);
    // setSort is given only a direction, so the current column has to be the text column, 0,
    // before it is called.
    g.setRow(0);
    g.setCol(0);
    g.setSort(descending ? FlexGrid::flexSortStringDescending : FlexGrid::flexSortStringAscending);

    std::vector<int> order(size_t(texts.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::vector<QByteArray> bytes;
    for (const QString &t : texts)
        bytes.push_back(nv::toCp936(t));
    // Descending swaps the operands instead of reversing an ascending result, which keeps equal
    // texts in their original order. For "b", "a", "b" it gives 0, 2, 1; reversing the ascending
    // 1, 0, 2 would give 2, 0, 1.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return descending ? bytes[size_t(b)] < bytes[size_t(a)] : bytes[size_t(a)] < bytes[size_t(b)];
    });
    for (size_t i = 0; i < order.size(); ++i) {
        // A mismatch ends this helper only; the calling test still goes on to its next direction
        // or seed.
        ASSERT_EQ(g.textMatrix(int(i) + 1, 1).toInt(), order[i])
            << shape.name << (descending ? " descending" : " ascending") << " at " << i << ": "
            << g.textMatrix(int(i) + 1, 0).toStdString();
    }
}

} // namespace

class GridSortReference : public ::testing::TestWithParam<Shape> {};

TEST_P(GridSortReference, MatchesAStableByteSort)
{
    // Three seeds in two directions make six sorts for each shape.
    for (quint32 seed : {1u, 2u, 3u}) {
        checkAgainstReference(GetParam(), false, seed);
        checkAgainstReference(GetParam(), true, seed);
    }
}

// The shapes aim at different difficulties. The long prefix piece is 20 characters, so texts often
// differ only far in; the NUL piece makes texts that differ just by trailing NULs; up to four
// digits out of three allow only 121 different texts for 5000 rows, so ties are plentiful and
// stability matters.
INSTANTIATE_TEST_SUITE_P(
    Shapes, GridSortReference,
    ::testing::Values(Shape{"small", 20, {"a", "b", "B"}, 3}, Shape{"few letters many rows", 3000, {"a", "b"}, 12},
                      Shape{"long shared beginning", 2000, {"prefix-000000000000-", "x", "y"}, 4},
                      Shape{
                          "chinese and arrows", 2000, {QString::fromUtf8("用友"), QString::fromUtf8("↓"), "A", "z"}, 5},
                      Shape{"trailing nul", 1500, {"ab", QString(QChar(0)), "c"}, 6},
                      Shape{"numbers as text", 5000, {"1", "0", "9"}, 4}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "few
        // letters many rows" becomes few_letters_many_rows.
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
    // With all keys equal, only stability decides the order, even descending. The step of 101
    // samples 100 rows and hits both ends, 1 and 10000.
    for (int r = 1; r < g.rows(); r += 101)
        ASSERT_EQ(g.textMatrix(r, 1).toInt(), r - 1);
}

namespace {

using nv::gridsort::collationKey;

/// Each text sorts before the next one.
void expectIncreasing(const QStringList &texts)
{
    // Comparing neighbours is enough, since the order of keys is transitive. The comparison is
    // strict, so two texts with equal keys fail as well.
    for (qsizetype i = 1; i < texts.size(); ++i)
        EXPECT_LT(collationKey(texts[i - 1].toUtf8()), collationKey(texts[i].toUtf8()))
            << texts[i - 1].toStdString() << " before " << texts[i].toStdString();
}

} // namespace

TEST(GridSortCollation, CommonHanziInPinyinOrderAfterAsciiCaseFirst)
{
    // ASCII by its bytes (capitals first), then the level-1 hanzi by pinyin
    // (阿 a, 安 an, 北 bei, 长 chang, 成 cheng ...), then a level-2 character,
    // then characters code page 936 lacks, by code point.
    expectIncreasing({"10",
                      "9",
                      "B",
                      "a",
                      "ab",
                      QString::fromUtf8("阿"),
                      QString::fromUtf8("安"),
                      QString::fromUtf8("北京"),
                      QString::fromUtf8("长沙"),
                      QString::fromUtf8("成都"),
                      QString::fromUtf8("大连"),
                      QString::fromUtf8("广州"),
                      QString::fromUtf8("杭州"),
                      QString::fromUtf8("济南"),
                      QString::fromUtf8("昆明"),
                      QString::fromUtf8("拉萨"),
                      QString::fromUtf8("南京"),
                      QString::fromUtf8("上海"),
                      QString::fromUtf8("天津"),
                      QString::fromUtf8("武汉"),
                      QString::fromUtf8("西安"),
                      QString::fromUtf8("郑州"),
                      QString::fromUtf8("亍"),
                      QString::fromUtf8("\u0E01"),
                      QString::fromUtf8("\U0001F600")});
    // A text sorts after its own beginning; bytes that are no UTF-8 still give a key.
    EXPECT_LT(collationKey(QByteArrayView("\xE5\x8C\x97")), collationKey(QByteArrayView("\xE5\x8C\x97\xE4\xBA\xAC")));
    // The input is a byte that never occurs in UTF-8 followed by a three-byte character missing
    // its last byte.
    EXPECT_FALSE(collationKey(QByteArrayView("\xFF\xE5\x8C")).isEmpty());
}

TEST(GridSortValues, NumberAndDateTextsThatReadAndThatDoNot)
{
    using namespace nv::gridsort;
    struct Case {
        const char *text;
        bool integer, number, date;
    };
    // The refused dates each break one thing: month 13, hour 25, no day, a dangling colon, or the
    // year not first. The integer 9007199254740993 is 2^53 + 1, which a double cannot hold
    // exactly, so integers need a reader of their own.
    const Case cases[] = {
        {"42", true, true, false},
        {" -7 ", true, true, false},
        {"+5", true, true, false},
        {"9007199254740993", true, true, false},
        {"5914.95", false, true, false},
        {"1e3", false, true, false},
        {".5", false, true, false},
        {"-0", true, true, false},
        {"nan", false, false, false},
        {"0x10", false, false, false},
        {"5kg", false, false, false},
        {"+-5", false, false, false},
        {"", false, false, false},
        {"2024-01-05", false, false, true},
        {"2024-1-5 8:30", false, false, true},
        {"2024/01/05 08:30:00.125", false, false, true},
        {"2024-01-05T08:30:00", false, false, true},
        {"2024-13-01", false, false, false},
        {"2024-01-05 25:00", false, false, false},
        {"2024-01", false, false, false},
        {"2024-01-05 08:30:", false, false, false},
        {"05/01/2024", false, false, false},
    };
    for (const Case &c : cases) {
        int64_t i;
        double d;
        uint64_t k;
        // Only the verdicts are compared here; the outputs start uninitialised and are not looked
        // at.
        EXPECT_EQ(readInteger(c.text, i), c.integer) << c.text;
        EXPECT_EQ(readDouble(c.text, d), c.number) << c.text;
        EXPECT_EQ(readDateTime(c.text, k), c.date) << c.text;
    }
    uint64_t a, b, c;
    ASSERT_TRUE(readDateTime("2024-01-05 08:30:00.125", a) && readDateTime("2024-01-05 08:30:00.5", b) &&
                readDateTime("2024-1-6", c));
    // The fraction counts as a decimal fraction: .125 is before .5 although 125 is more than 5. A
    // date without a time still follows every time of the day before.
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // The two zeros differ in their sign bit, so a key made of the raw bits alone would separate
    // them. Raw bits compared as unsigned would also put negative numbers after positive ones,
    // larger magnitudes last.
    EXPECT_EQ(doubleKey(-0.0), doubleKey(0.0));
    EXPECT_LT(doubleKey(-1e300), doubleKey(-0.5));
    EXPECT_LT(doubleKey(-0.5), doubleKey(0.25));
    EXPECT_LT(integerKey(-2), integerKey(-1));
    EXPECT_LT(integerKey(-1), integerKey(0));
}

/// Random number cells (integers, fractions, Nulls, blanks, words), given
/// last to first, ordered by CellKeys and by a plain stable sort on (group,
/// value).
TEST(GridSortValues, NumbersMatchAStableSortByValue)
{
    using namespace nv::gridsort;
    QRandomGenerator rnd(7);
    for (bool fractions : {false, true}) {
        std::vector<QByteArray> texts;
        std::vector<bool> nulls;
        for (uint32_t i = 0; i < 3000; ++i) {
            const int pick = int(rnd.bounded(20));
            // One cell in 20 is blank and one a word on average. In the fractions pass six more in
            // 20 are multiples of 0.125 from -120 to 129.875, which a double holds exactly, so the
            // expected order has no rounding in it.
            QByteArray t;
            if (pick == 0)
                t = "";
            else if (pick == 1)
                t = rnd.bounded(2) ? "n/a" : "abc";
            else if (fractions && pick < 8)
                t = QByteArray::number(double(rnd.bounded(2000)) / 8 - 120, 'g', 12);
            else
                t = QByteArray::number(qint64(rnd.bounded(400)) - 200);
            texts.push_back(t);
        }
        // A Null cell keeps the text drawn for it, often a number, so the sort has to let the Null
        // flag win over the text.
        for (uint32_t i = 0; i < texts.size(); ++i)
            nulls.push_back(i % 97 == 0);
        // Nulls and blanks share group 0 and tie with each other, numbers are group 1, and other
        // texts are group 2.
        auto group = [&](uint32_t i) {
            double v;
            return nulls[i] || texts[i].isEmpty() ? 0 : readDouble(texts[i], v) ? 1 : 2;
        };
        for (bool descending : {false, true}) {
            std::vector<uint32_t> want(texts.size());
            for (uint32_t i = 0; i < want.size(); ++i)
                want[i] = i;
            // Descending compares the other way round; equal cells keep their order either way.
            std::stable_sort(want.begin(), want.end(), [&](uint32_t a, uint32_t b) {
                if (descending)
                    std::swap(a, b);
                const int ga = group(a), gb = group(b);
                if (ga != gb)
                    return ga < gb;
                if (ga == 1)
                    return texts[a].toDouble() < texts[b].toDouble();
                return ga == 2 && texts[a] < texts[b];
            });
            // Cells are set from the last to the first, so ties must follow the cell index and not
            // the order of the calls. Ids are the index plus 100, which would expose a sort
            // returning indexes instead of ids.
            CellKeys keys(nv::DataKind::Number, texts.size());
            for (size_t i = texts.size(); i-- > 0;)
                keys.set(i, texts[i], nulls[i], uint32_t(i) + 100);
            for (uint32_t &id : want)
                id += 100;
            EXPECT_EQ(keys.sortedIds(descending), want)
                << (fractions ? "fractions" : "integers") << (descending ? " descending" : " ascending");
        }
    }
}
