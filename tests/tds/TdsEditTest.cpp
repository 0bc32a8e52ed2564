// Edit mode on SQL Server tables: rows found by their key or, without one,
// by all their original values; identity and timestamp columns shown and
// never written; text, ntext and image columns neither in the way of
// finding a row nor overwritten unseen; another user's change refused with
// the edit kept; each edit written once, with the value typed.
#include "TdsFixture.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "grid/EditGrid.h"
#include "support/EditGridDriver.h"
#include "support/TestSeam.h"

#include <QTest>

using namespace nv;

namespace {

class TdsEdit : public test::TdsSuite {
protected:
    void SetUp() override
    {
        test::TdsSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        grid.resize(900, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    /// Opens sql as the table view does and binds it to the edit grid.
    std::shared_ptr<ResultSet> bind(const QString &sql)
    {
        auto rs = std::make_shared<ResultSet>();
        rs->open(sql, &conn(), ResultMode::Editable);
        EXPECT_TRUE(rs->isUpdatable()) << rs->notUpdatableReason().toStdString();
        grid.setDataSource(rs);
        return rs;
    }
    int column(const ResultSet &rs, const char *name) { return rs.fieldIndex(QString::fromLatin1(name)); }

    test::TestSeam seam;
    EditGrid grid;
    test::EditGridDriver drive{grid};
};

// Every writable type users meet, typed into the grid as it shows values and
// read back the same; the other row is untouched and each edit was written once.
TEST_F(TdsEdit, EveryWritableTypeRoundTripsThroughTheGrid)
{
    exec({"create table Goods (id int not null primary key, cBit bit, iTiny tinyint, iSmall smallint, iInt int, "
          "iBig bigint, nDec decimal(18,4), nNum numeric(10,2), mMoney money, mSmall smallmoney, fFloat float, "
          "fReal real, dStamp datetime, dSmall smalldatetime, dDay date, tTime time, dTwo datetime2(3), "
          "cChar char(6), cVar varchar(40) collate Chinese_PRC_CI_AS, cNChar nchar(4), cNVar nvarchar(40), "
          "cText text collate Chinese_PRC_CI_AS, cNText ntext, cVarMax varchar(max) collate Chinese_PRC_CI_AS, "
          "cNVarMax nvarchar(max), bBin binary(4), bVar varbinary(16), bImage image, gId uniqueidentifier)",
          "create table GoodsLog (id int)",
          "create trigger GoodsWritten on Goods after update as insert into GoodsLog select id from inserted",
          "insert into Goods (id, cBit, iInt, fFloat, cVar, bVar) values (1, 0, 1, 1.5, 'a', 0x00)",
          "insert into Goods (id, cBit, iInt, fFloat, cVar, bVar) values (2, 1, 2, 2.5, N'乙', 0x0102)"});
    auto rs = bind("select * from Goods where 1=1 order by id");
    ASSERT_EQ(rs->recordCount(), 2);
    const struct {
        const char *column, *typed, *shown;
    } cases[] = {
        {"cBit", "1", "1"},
        {"iTiny", "200", "200"},
        {"iSmall", "-123", "-123"},
        {"iInt", "123456", "123456"},
        {"iBig", "9000000000123", "9000000000123"},
        {"nDec", "12345.6789", "12345.6789"},
        {"nNum", "-3.25", "-3.25"},
        {"mMoney", "1234.5", "1234.5000"},
        {"mSmall", "12.34", "12.3400"},
        {"fFloat", "0.05", "0.05"},
        {"fReal", "0.15", "0.15"},
        {"dStamp", "2024-02-29 13:45:10.123", "2024-02-29 13:45:10.123"},
        {"dSmall", "2024-02-29 13:45:00", "2024-02-29 13:45:00"},
        {"dDay", "2024-02-29", "2024-02-29"},
        {"tTime", "13:45:10", "13:45:10"},
        {"dTwo", "2024-02-29 13:45:10.5", "2024-02-29 13:45:10.500"},
        {"cChar", "abc", "abc   "},
        {"cVar", "中文甲", "中文甲"},
        {"cNChar", "丙丁", "丙丁  "},
        {"cNVar", "한국어中文", "한국어中文"},
        {"cText", "长文本，中文", "长文本，中文"},
        {"cNText", "长文本 ✓", "长文本 ✓"},
        {"cVarMax", "最长的文本", "最长的文本"},
        {"cNVarMax", "最长 ✓", "最长 ✓"},
        {"bBin", "0x0a0b0c0d", "0x0A0B0C0D"},
        {"bVar", "0x00FF10", "0x00FF10"},
        {"bImage", "0x89504E470D0A", "0x89504E470D0A"},
        {"gId", "6F9619FF-8B86-D011-B42D-00C04FC964FF", "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
    };
    for (const auto &c : cases) {
        const int col = column(*rs, c.column);
        ASSERT_GE(col, 0) << c.column;
        ASSERT_TRUE(drive.typeInto(0, col, QString::fromUtf8(c.typed))) << c.column;
        drive.leaveTo(1, col);
        ASSERT_TRUE(seam.messages.empty()) << c.column << ": " << seam.lastText().toStdString();
        drive.leaveTo(0, col);
    }
    EXPECT_EQ(scalar("select count(*) from GoodsLog where id = 1"), QString::number(std::size(cases)));
    EXPECT_EQ(scalar("select count(*) from GoodsLog where id = 2"), "0");

    ResultSet again;
    again.open("select * from Goods order by id", &conn());
    for (const auto &c : cases)
        EXPECT_EQ(again.textAt(0, column(again, c.column)), QString::fromUtf8(c.shown)) << c.column;
    EXPECT_EQ(again.textAt(1, column(again, "cVar")), QStringLiteral("乙"));
    EXPECT_EQ(again.textAt(1, column(again, "fFloat")), "2.5");
    EXPECT_EQ(again.textAt(1, column(again, "bVar")), "0x0102");
    EXPECT_TRUE(again.isNullAt(1, column(again, "cText")));
}

// Without a key a row is found by all its original values; two rows alike
// cannot be told apart, so the write is undone and the edit kept.
TEST_F(TdsEdit, ATableWithoutKeyIsWrittenByAllOriginalValues)
{
    exec({"create table Loose (cCode varchar(10), iQty int, fRate float, dDay datetime, cMemo nvarchar(20))",
          "insert into Loose values ('A', 1, 0.1, '2024-01-05 10:30:00', N'甲')",
          "insert into Loose values ('B', null, 0.05, null, null)",
          "insert into Loose values ('C', 3, 1.5, '2024-01-06', N'丙')",
          "insert into Loose values ('C', 3, 1.5, '2024-01-06', N'丙')"});
    auto rs = bind("select * from Loose order by cCode");
    ASSERT_TRUE(rs->isUpdatable());
    for (int i = 0; i < rs->fieldCount(); ++i)
        EXPECT_FALSE(rs->field(i).primaryKey) << i;
    ASSERT_TRUE(drive.typeInto(1, 4, QStringLiteral("乙")));
    drive.leaveTo(0);
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(scalar("select cMemo from Loose where cCode = 'B' and iQty is null and fRate = 0.05"),
              QStringLiteral("乙"));
    ASSERT_TRUE(drive.typeInto(0, 1, "7"));
    drive.leaveTo(2);
    EXPECT_EQ(scalar("select count(*) from Loose where cCode = 'A' and iQty = 7"), "1");

    ASSERT_TRUE(drive.typeInto(2, 1, "9"));
    drive.leaveTo(0);
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().startsWith(QStringLiteral("未能保存：数据表没有主键")))
        << seam.lastText().toStdString();
    EXPECT_EQ(grid.gridModel().pendingRow(), 2);
    EXPECT_EQ(scalar("select count(*) from Loose where cCode = 'C' and iQty = 3"), "2");
}

// Identity and timestamp columns are shown, cannot be edited and never
// reach a SET; the timestamp finds any change made by someone else.
TEST_F(TdsEdit, IdentityAndTimestampColumnsAreReadOnly)
{
    exec({"create table Stamped (id int identity(1,1) primary key, cName nvarchar(20), iQty int, ts timestamp)",
          "insert into Stamped (cName, iQty) values (N'甲', 1)", "insert into Stamped (cName, iQty) values (N'乙', 2)",
          "create table Counted (n int identity(10,5), cName nvarchar(20))",
          "insert into Counted (cName) values (N'一')", "insert into Counted (cName) values (N'二')"});
    auto rs = bind("select * from Stamped order by id");
    const int id = rs->fieldIndex("id"), ts = rs->fieldIndex("ts"), name = rs->fieldIndex("cName");
    EXPECT_TRUE(rs->field(id).readOnly);
    EXPECT_TRUE(rs->field(id).primaryKey);
    EXPECT_TRUE(rs->field(ts).readOnly);
    EXPECT_TRUE(rs->field(ts).rowVersion);
    EXPECT_FALSE(rs->field(name).readOnly);
    EXPECT_FALSE(grid.gridModel().flags(drive.at(0, id)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.gridModel().flags(drive.at(0, ts)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.gridModel().flags(drive.at(0, name)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.gridModel().setData(drive.at(0, ts), QStringLiteral("0x01")));
    EXPECT_THROW(rs->setValue(id, 5), DbError);
    EXPECT_TRUE(drive.shown(0, ts).startsWith(QLatin1String("0x"))) << drive.shown(0, ts).toStdString();

    const QString stampBefore = scalar("select ts from Stamped where id = 1");
    ASSERT_TRUE(drive.typeInto(0, name, QStringLiteral("甲二")));
    drive.leaveTo(1);
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(scalar("select cName from Stamped where id = 1"), QStringLiteral("甲二"));
    EXPECT_NE(scalar("select ts from Stamped where id = 1"), stampBefore);

    // Another user changes another column of row 2: its timestamp moves, so
    // our change to the row is refused and kept.
    Connection other;
    other.open(test::tdsServer().accountString(database()));
    other.execute("update Stamped set iQty = 20 where id = 2");
    ASSERT_TRUE(drive.typeInto(1, name, QStringLiteral("乙二")));
    drive.leaveTo(0);
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().startsWith(QStringLiteral("该行已被其他用户修改或删除，未能保存。")));
    EXPECT_EQ(drive.shown(1, name), QStringLiteral("乙二"));
    EXPECT_EQ(scalar("select cName from Stamped where id = 2"), QStringLiteral("乙"));
    grid.gridModel().cancelRow();

    // An identity column in a table without key: found by all values, never written.
    auto counted = bind("select * from Counted order by n");
    EXPECT_TRUE(counted->field(0).readOnly);
    ASSERT_TRUE(drive.typeInto(1, 1, QStringLiteral("贰")));
    drive.leaveTo(0);
    EXPECT_EQ(seam.messages.size(), 1u) << seam.lastText().toStdString();
    EXPECT_EQ(scalar("select cast(n as varchar(10)) + cName from Counted where n = 15"), QStringLiteral("15贰"));
}

// text, ntext and image cannot be compared with "=" in T-SQL: they neither
// stop a row from being found nor let another user's change be overwritten.
TEST_F(TdsEdit, LongTextAndImageColumnsAreFoundAndNeverOverwrittenUnseen)
{
    exec({"create table Notes (id int primary key, cNote text collate Chinese_PRC_CI_AS, cWide ntext, bPic image, "
          "cTag varchar(10))",
          "insert into Notes values (1, '备注一', N'宽一', 0x0102, 'a')",
          "insert into Notes values (2, '备注二', N'宽二', 0x0304, 'b')",
          "create table LooseNotes (cNote text collate Chinese_PRC_CI_AS, cWide ntext, bPic image, cTag varchar(10))",
          "insert into LooseNotes values ('备注一', N'宽一', 0x0102, 'a')",
          "insert into LooseNotes values ('备注二', N'宽二', 0x0304, 'b')"});
    auto rs = bind("select * from Notes order by id");
    ASSERT_TRUE(drive.typeInto(0, 1, QStringLiteral("新备注")));
    ASSERT_TRUE(drive.typeInto(0, 3, QStringLiteral("0xFFEE")));
    drive.leaveTo(1);
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(scalar("select cast(cNote as varchar(100)) from Notes where id = 1"), QStringLiteral("新备注"));
    EXPECT_EQ(scalar("select bPic from Notes where id = 1"), "0xFFEE");

    Connection other;
    other.open(test::tdsServer().accountString(database()));
    other.execute("update Notes set cWide = N'别人改的' where id = 2");
    ASSERT_TRUE(drive.typeInto(1, 2, QStringLiteral("我改的")));
    drive.leaveTo(0);
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().startsWith(QStringLiteral("该行已被其他用户修改或删除，未能保存。")));
    EXPECT_EQ(scalar("select cast(cWide as nvarchar(100)) from Notes where id = 2"), QStringLiteral("别人改的"));
    grid.gridModel().cancelRow();
    // A column the other user did not touch is written.
    ASSERT_TRUE(drive.typeInto(1, 4, "bb"));
    drive.leaveTo(0);
    EXPECT_EQ(seam.messages.size(), 1u) << seam.lastText().toStdString();
    EXPECT_EQ(scalar("select cTag from Notes where id = 2"), "bb");

    // Without a key the long columns take part in finding the row.
    bind("select * from LooseNotes order by cTag");
    ASSERT_TRUE(drive.typeInto(1, 3, "bx"));
    drive.leaveTo(0);
    EXPECT_EQ(seam.messages.size(), 1u) << seam.lastText().toStdString();
    EXPECT_EQ(scalar("select count(*) from LooseNotes where cTag = 'bx' and cast(cNote as varchar(100)) = '备注二'"),
              "1");
    other.execute("update LooseNotes set bPic = 0x05 where cTag = 'a'");
    ASSERT_TRUE(drive.typeInto(0, 3, "ax"));
    drive.leaveTo(1);
    ASSERT_EQ(seam.messages.size(), 2u);
    EXPECT_EQ(scalar("select count(*) from LooseNotes where cTag = 'a'"), "1");
}

// A table and columns whose names are not regular identifiers open and edit.
TEST_F(TdsEdit, NamesThatAreNotRegularIdentifiersAreDelimited)
{
    QStringList names{"Unit Price", "a.b", "select", "\"lead", "trail\"", "列 名"};
    // The peer cannot read a "]" doubled inside [...] (SQL Server can): names holding "]" only on SQL Server.
    if (!onPeer())
        names << "x[1]"
              << "[br]";
    QStringList columns{"OrderID int primary key"};
    for (QString n : names)
        columns << u'"' + n.replace(u'"', QStringLiteral("\"\"")) + QStringLiteral("\" int");
    exec({"create table \"Order Details\" (" + columns.join(", ") + ")",
          "insert into \"Order Details\" (OrderID) values (1)", "insert into \"Order Details\" (OrderID) values (2)"});
    auto rs = bind("select * from [Order Details] order by OrderID");
    ASSERT_EQ(rs->fieldCount(), names.size() + 1);
    for (int col = 1; col < rs->fieldCount(); ++col) {
        EXPECT_EQ(rs->field(col).name, names[col - 1]);
        ASSERT_TRUE(drive.typeInto(0, col, QString::number(col * 11))) << rs->field(col).name.toStdString();
        drive.leaveTo(1, col);
        ASSERT_TRUE(seam.messages.empty())
            << rs->field(col).name.toStdString() << ": " << seam.lastText().toStdString();
    }
    ResultSet again;
    again.open("select * from \"Order Details\" order by OrderID", &conn());
    for (int col = 1; col < again.fieldCount(); ++col)
        EXPECT_EQ(again.textAt(0, col), QString::number(col * 11)) << names[col - 1].toStdString();
}

} // namespace
