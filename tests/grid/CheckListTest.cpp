#include "grid/CheckList.h"

#include <gtest/gtest.h>

using nv::CheckList;

TEST(CheckList, AddAtIndexTickAndClear)
{
    CheckList list;
    list.addItem("b");
    list.addItem("a", 0);
    list.addItem("c", 99); // past the end: appended
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.text(0), "a");
    EXPECT_EQ(list.text(2), "c");
    EXPECT_FALSE(list.checked(1));
    list.setChecked(1, true);
    EXPECT_TRUE(list.checked(1));
    EXPECT_FALSE(list.checked(0));
    list.setChecked(1, false);
    EXPECT_FALSE(list.checked(1));
    list.setChecked(7, true); // out of range: nothing
    EXPECT_FALSE(list.checked(7));
    // The user's tick goes through the item's check state.
    list.item(2)->setCheckState(Qt::Checked);
    EXPECT_TRUE(list.checked(2));
    list.clear();
    EXPECT_EQ(list.count(), 0);
}
