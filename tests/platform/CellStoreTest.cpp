/*
 * Checks that a cell store filled one cell at a time gives back the same text, and that a null
 * cell stays distinct from an empty string.
 */
#include "platform/CellStore.h"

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
    // Cells fill a row left to right, so six cells in three columns make two rows and the fourth
    // lands at (1, 0).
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
    for (int i = 0; i < 200; ++i)
        i % 3 == 0 ? s.appendNull() : s.appendCell(QByteArray::number(i));
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(s.isNull(i, 0), i % 3 == 0) << i;
        if (i % 3) {
            EXPECT_EQ(s.text(i, 0), QString::number(i));
        }
    }
}
