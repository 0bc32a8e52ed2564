// Keys and values wider than 32 bits keep their full range through the edit
// grid: the row is found by its whole key, the value typed is stored whole,
// and a value that does not fit its column is refused with the edit kept.
#include "EditGridServerFixture.h"

using namespace nv;
using namespace nv::test;

namespace {

class EditGridWideValue : public EditGridOnServer {
protected:
    QString pkrow;

    void SetUp() override
    {
        EditGridOnServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pkrow = makeTable("pkrow", "id integer primary key, cName text, iStatus int",
                          "id bigint primary key, cName varchar(20), iStatus int",
                          {"(1, '张三', 0)", "(4294967297, '李四', 0)"});
        bind("select * from " + pkrow + " order by id");
    }

    std::string status(const char *id) { return stored("select iStatus from " + pkrow + " where id = " + id); }
};

TEST_P(EditGridWideValue, AKeyAbove32BitsLocatesItsOwnRow)
{
    ASSERT_EQ(grid.gridModel().data(at(1, 1)).toString().toStdString(), "李四");
    enter(1, 2, "1");
    leaveRow(1);
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(status("4294967297"), "1");
    EXPECT_EQ(status("1"), "0");

    // Once more on the written row: its key is found again from what was written.
    enter(1, 2, "2");
    leaveRow(1);
    EXPECT_EQ(status("4294967297"), "2");
    EXPECT_EQ(status("1"), "0");

    // The key itself, changed to one wider still and back.
    enter(1, 0, "9223372036854775807");
    leaveRow(1);
    EXPECT_EQ(stored("select cName from " + pkrow + " where id = 9223372036854775807"), "李四");
    enter(1, 0, "-9223372036854775807");
    leaveRow(1);
    EXPECT_EQ(stored("select cName from " + pkrow + " where id = -9223372036854775807"), "李四");
    EXPECT_EQ(stored("select count(*) from " + pkrow), "2");
    EXPECT_EQ(status("1"), "0");
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

TEST_P(EditGridWideValue, AValueAbove32BitsIsStoredWholeOrRefusedWhereItDoesNotFit)
{
    enter(0, 2, "3000000000");
    leaveRow(0);
    if (!pg()) {
        // SQLite's integers have 64 bits whatever the column's declared type.
        EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
        EXPECT_EQ(status("1"), "3000000000");
        return;
    }
    // A PostgreSQL int has 32 bits: refused, the edit stays for the user to mend.
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().contains("iStatus", Qt::CaseInsensitive)) << seam.lastText().toStdString();
    EXPECT_TRUE(seam.lastText().contains("2147483647")) << seam.lastText().toStdString();
    EXPECT_EQ(grid.gridModel().pendingRow(), 0);
    EXPECT_EQ(grid.gridModel().data(at(0, 2)).toString().toStdString(), "3000000000");
    EXPECT_EQ(status("1"), "0");
    EXPECT_EQ(status("4294967297"), "0");
}

TEST_P(EditGridWideValue, AnIntegerBeyond64BitsIsRefusedOnEveryServer)
{
    enter(1, 0, "9223372036854775808");
    leaveRow(1);
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().contains("9223372036854775807")) << seam.lastText().toStdString();
    EXPECT_EQ(grid.gridModel().pendingRow(), 1);
    EXPECT_EQ(grid.gridModel().data(at(1, 0)).toString().toStdString(), "9223372036854775808");
    EXPECT_EQ(stored("select count(*) from " + pkrow + " where id in (1, 4294967297)"), "2");
}

INSTANTIATE_TEST_SUITE_P(Servers, EditGridWideValue, ::testing::Values(Server::Sqlite, Server::Postgres), serverName);

} // namespace
