// Every column type users meet in account sets, with Nulls and edge values,
// read from the TDS server and shown as SQL Server's tools show them: the
// shortest text of a float or real of its own precision, money and decimal
// exactly, dates as the SQLite path shows them, binary data as 0x and hex
// digits (cut for the grid, with its length), Chinese text intact.
#include "TdsFixture.h"
#include "db/Connection.h"
#include "db/DbTypes.h"
#include "db/ResultSet.h"
#include "grid/FlexGrid.h"

using namespace nv;

namespace {

class TdsTypes : public test::TdsSuite {};

TEST_F(TdsTypes, EveryTypeReadsAndShowsAsSqlServerToolsShowIt)
{
    const QString longText = QString(3000, QChar(u'长')) + QStringLiteral("尾");
    const QString picture = QStringLiteral("0x") + QString(QStringLiteral("0123456789ABCDEF")).repeated(8);
    struct Case {
        const char *column, *type, *literal, *shown;
    };
    const Case cases[] = {
        {"cBit", "bit", "1", "1"},
        {"iTiny", "tinyint", "255", "255"},
        {"iSmall", "smallint", "-32768", "-32768"},
        {"iInt", "int", "-2147483648", "-2147483648"},
        {"iBig", "bigint", "9223372036854775807", "9223372036854775807"},
        {"nDec", "decimal(38,10)", "1234567890123456789012345678.0123456789",
         "1234567890123456789012345678.0123456789"},
        {"nNum", "numeric(5,0)", "-99999", "-99999"},
        {"mMoney", "money", "-922337203685477.5808", "-922337203685477.5808"},
        {"mSmall", "smallmoney", "214748.3647", "214748.3647"},
        {"fFloat", "float", "0.05", "0.05"},
        {"fHuge", "float", "1e300", "1e+300"},
        {"fTiny", "float", "-2.2250738585072014e-308", "-2.2250738585072014e-308"},
        {"fReal", "real", "0.15", "0.15"},
        {"fRealBig", "real", "3.4e38", "3.4e+38"},
        {"dStamp", "datetime", "'9999-12-31 23:59:59.997'", "9999-12-31 23:59:59.997"},
        {"dFirst", "datetime", "'1753-01-01'", "1753-01-01 00:00:00"},
        {"dSmall", "smalldatetime", "'2079-06-06 23:59'", "2079-06-06 23:59:00"},
        {"dDay", "date", "'0001-01-01'", "0001-01-01"},
        {"tTime", "time", "'23:59:59.123'", "23:59:59.123"},
        {"dTwo", "datetime2", "'2024-02-29 13:45:10.123456'", "2024-02-29 13:45:10.123456"},
        {"cChar", "char(4)", "'ab'", "ab  "},
        {"cVar", "varchar(20) collate Chinese_PRC_CI_AS", "'中文字符'", "中文字符"},
        {"cNChar", "nchar(2)", "N'中'", "中 "},
        {"cNVar", "nvarchar(20)", "N'한국어 中文 ✓'", "한국어 中文 ✓"},
        // Characters of GBK only (not of GB2312), and beyond the BMP.
        {"cVarGbk", "varchar(20) collate Chinese_PRC_CI_AS", "'镕堃喆'", "镕堃喆"},
        {"cNVarWide", "nvarchar(8)", "N'𠀀𝄞镕堃'", "𠀀𝄞镕堃"},
        {"cText", "text collate Chinese_PRC_CI_AS", "'备注'", "备注"},
        {"cNText", "ntext", "N'长备注 ✓'", "长备注 ✓"},
        {"cVarMax", "varchar(max) collate Chinese_PRC_CI_AS", "''", ""},
        {"cNVarMax", "nvarchar(max)", "N'最大'", "最大"},
        {"bBin", "binary(2)", "0x00FF", "0x00FF"},
        {"bVar", "varbinary(10)", "0x", "0x"},
        {"gId", "uniqueidentifier", "'6F9619FF-8B86-D011-B42D-00C04FC964FF'", "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
    };
    QStringList columns{"id int primary key"}, names{"id"}, literals{"1"};
    for (const Case &c : cases) {
        columns << QStringLiteral("%1 %2").arg(QLatin1String(c.column), QString::fromUtf8(c.type));
        names << QLatin1String(c.column);
        literals << QString::fromUtf8(c.literal);
    }
    columns << "cLong nvarchar(max)"
            << "bImage image"
            << "ts timestamp";
    names << "cLong"
          << "bImage";
    literals << "N'" + longText + "'" << picture;
    exec({"create table Kinds (" + columns.join(", ") + ")",
          "insert into Kinds (" + names.join(", ") + ") values (" + literals.join(", ") + ")",
          "insert into Kinds (id) values (2)"});

    ResultSet rs;
    rs.open("select * from Kinds order by id", &conn(), ResultMode::Editable);
    ASSERT_EQ(rs.recordCount(), 2);
    FlexGrid grid;
    grid.setFixedRows(0);
    grid.setRows(1);
    grid.setDataSource(std::shared_ptr<ResultSet>(&rs, [](ResultSet *) {}));
    for (const Case &c : cases) {
        const int col = rs.fieldIndex(QLatin1String(c.column));
        ASSERT_GE(col, 0) << c.column;
        EXPECT_EQ(rs.textAt(0, col), QString::fromUtf8(c.shown)) << c.column;
        EXPECT_EQ(grid.textMatrix(0, col), QString::fromUtf8(c.shown)) << c.column;
        EXPECT_TRUE(rs.isNullAt(1, col)) << c.column;
        EXPECT_EQ(grid.textMatrix(1, col), QString()) << c.column;
        EXPECT_TRUE(grid.isNull(1, col)) << c.column;
    }
    const int longCol = rs.fieldIndex("cLong"), image = rs.fieldIndex("bImage"), ts = rs.fieldIndex("ts");
    EXPECT_EQ(rs.textAt(0, longCol), longText);
    EXPECT_EQ(rs.textAt(0, image), picture);
    EXPECT_EQ(grid.textMatrix(0, image), picture.left(2 + 2 * DisplayedBytes) + QStringLiteral("…（共 64 字节）"));
    EXPECT_EQ(rs.valueAt(0, image).toByteArray(), QByteArray::fromHex(picture.mid(2).toLatin1()));
    EXPECT_TRUE(rs.textAt(1, ts).startsWith(QLatin1String("0x"))) << rs.textAt(1, ts).toStdString();
    EXPECT_EQ(rs.textAt(1, ts).size(), 2 + 16);
    EXPECT_TRUE(grid.textMatrix(1, longCol).isEmpty());
}

// A table of only bounded text columns is read in blocks (the first one a
// screenful, the later ones bigger), and text comes as the driver's UTF-8
// where it can: every row in its place, every character exact, also at a
// column's full width, GBK-only characters and characters beyond the BMP.
TEST_F(TdsTypes, BoundedTextReadsExactlyInBlocksOfEverySize)
{
    exec({"create table Wide (id int primary key, cVar varchar(12) collate Chinese_PRC_CI_AS, cNVar nvarchar(6), "
          "cNChar nchar(3), cFull nvarchar(4), cAscii varchar(5))"});
    const int rows = 1500; // more than a screenful and more than a block
    auto nvar = [](int i) { return QStringLiteral("𠀀𝄞%1").arg(i % 100, 2, 10, QChar(u'0')); };
    auto var = [](int i) { return QStringLiteral("镕堃喆%1").arg(i); };
    QStringList values;
    for (int i = 1; i <= rows; ++i) {
        values << QStringLiteral("(%1, '%2', %3, N'镕', N'镕堃喆中', 'a%1')")
                      .arg(QString::number(i), var(i), i % 7 == 0 ? QStringLiteral("null") : "N'" + nvar(i) + "'");
        if (values.size() == 500) {
            exec({"insert into Wide values " + values.join(u',')});
            values.clear();
        }
    }
    ResultSet rs;
    rs.open("select * from Wide order by id", &conn(), ResultMode::Editable);
    ASSERT_EQ(rs.recordCount(), rows);
    for (int r = 0; r < rows; ++r) {
        const int i = r + 1;
        ASSERT_EQ(rs.textAt(r, 0), QString::number(i)) << r;
        EXPECT_EQ(rs.textAt(r, 1), var(i)) << r;
        if (i % 7 == 0)
            EXPECT_TRUE(rs.isNullAt(r, 2)) << r;
        else
            EXPECT_EQ(rs.textAt(r, 2), nvar(i)) << r;
        EXPECT_EQ(rs.textAt(r, 3), QStringLiteral("镕  ")) << r;
        EXPECT_EQ(rs.textAt(r, 4), QStringLiteral("镕堃喆中")) << r;
        EXPECT_EQ(rs.textAt(r, 5), QStringLiteral("a%1").arg(i)) << r;
    }
}

} // namespace
