/*
 * Checks that the store hands back cells as they were appended. Cells go in one after another,
 * left to right, and the column count given to the constructor decides where a row ends. Reads
 * then address them by row and column as UTF-8 bytes, as text or as a null flag. Null and empty
 * text both read back empty, so only the flag tells them apart.
 */
#include "db/CellStore.h"

#include <gtest/gtest.h>

using nv::CellStore;

TEST(CellStore, KeepsTextNullAndEmptyApart)
{
    CellStore s(3);
    s.appendCell("1");
    s.appendNull();
    s.appendCell("");
    s.appendCell("用友");
    s.appendCell("x");
    s.appendNull();
    // Six cells in three columns make two rows; the fourth append, 用友, therefore lands at (1, 0).
    ASSERT_EQ(s.rowCount(), 2);
    EXPECT_EQ(s.text(0, 0), "1");
    EXPECT_TRUE(s.isNull(0, 1));
    EXPECT_FALSE(s.isNull(0, 2));
    EXPECT_EQ(s.text(0, 2), "");
    EXPECT_EQ(s.text(1, 0), QString::fromUtf8("用友"));
    EXPECT_TRUE(s.isNull(1, 2));
    EXPECT_FALSE(s.isNull(1, 0));
}

TEST(CellStore, NullBitsCrossWordBoundaries)
{
    CellStore s(1);
    // With one column, row i is also cell i, so 200 rows carry the flags past several machine
    // words. Row 63 is Null and row 64 is not.
    for (int i = 0; i < 200; ++i)
        i % 3 == 0 ? s.appendNull() : s.appendCell(QByteArray::number(i));
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(s.isNull(i, 0), i % 3 == 0) << i;
        if (i % 3) {
            EXPECT_EQ(s.text(i, 0), QString::number(i));
        }
    }
}

// Rows are kept whole in blocks: rows far bigger than a block, rows that
// straddle a block's end, and many rows across index pages read back intact.
TEST(CellStore, BigAndManyRowsReadBackAcrossBlocks)
{
    CellStore s(3);
    // 3 << 20 is 3145728 bytes.
    const QByteArray big(3 << 20, 'x'); // larger than a block
    const int rows = 20000;
    for (int i = 0; i < rows; ++i) {
        s.appendCell(QByteArray::number(i));
        if (i == 7 || i == 12345)
            s.appendCell(big);
        else
            s.appendCell(QByteArray(i % 300, char('a' + i % 26))); // lengths across the one-byte prefix
        i % 5 == 0 ? s.appendNull() : s.appendCell("用友");
    }
    ASSERT_EQ(s.rowCount(), rows);
    for (int i = 0; i < rows; ++i) {
        ASSERT_EQ(s.utf8(i, 0), QByteArray::number(i)) << i;
        if (i == 7 || i == 12345)
            ASSERT_EQ(s.utf8(i, 1).size(), big.size()) << i;
        else
            ASSERT_EQ(s.utf8(i, 1), QByteArray(i % 300, char('a' + i % 26))) << i;
        ASSERT_EQ(s.isNull(i, 2), i % 5 == 0) << i;
        ASSERT_FALSE(s.isNull(i, 1));
        if (i % 5) {
            ASSERT_EQ(s.text(i, 2), QString::fromUtf8("用友"));
        }
    }
    // The two big cells alone account for 6291456 bytes, so a smaller figure would mean they are
    // not counted.
    EXPECT_GE(s.memoryBytes(), size_t(2 * big.size()));
}

TEST(CellStore, ANullReadsAsEmptyText)
{
    CellStore s(2);
    s.appendNull();
    s.appendCell("");
    EXPECT_TRUE(s.utf8(0, 0).isEmpty());
    EXPECT_TRUE(s.text(0, 0).isEmpty());
    EXPECT_FALSE(s.isNull(0, 1));
    EXPECT_EQ(s.rowCount(), 1);
}
