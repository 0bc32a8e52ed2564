/*
 * Checks the pure helpers that decide how a selection and its values are handled, with no database
 * opened. One set of cases tells selections of plain columns from one table from all other
 * statements, another maps declared type names to numeric type codes, and the last converts values
 * before they are bound to a column. The first two are tables of cases, so a new case is one more
 * line, and each failure prints the text that caused it.
 */
#include "DbTestSupport.h"
#include "db/DbTypes.h"
#include "db/ResultSet.h"

#include <gtest/gtest.h>

using namespace nv;

namespace {

// Which selections the ODBC backend treats as rows of one table (and so
// writable), as the table view and the script window write them.
TEST(DbSelectShape, TellsSingleTableSelectionsFromTheRest)
{
    const struct {
        const char *sql;
        bool simple;
        // The name keeps its brackets and schema as written, but a name in double quotes comes
        // back in brackets.
        const char *table;
        // The base columns joined by commas, without brackets, aliases or table prefix: "cCode, [c
        // Name] as 名称, t.x" gives "cCode,c Name,x".
        const char *columns;
    } cases[] = {
        {"select * from Accinformation where 1=1", true, "Accinformation", "*"},
        {"SELECT * FROM [dbo].[Item] WHERE 1=1 And ([cInvName] like '%a%') order by cInvCode", true, "[dbo].[Item]",
         "*"},
        {"select top 100 * from Area", true, "Area", "*"},
        {"select cCode, [c Name] as 名称, t.x from Customer t where a in (select b from c)", true, "Customer",
         "cCode,c Name,x"},
        {"select * from \"客户\" ;", true, "[客户]", "*"},
        {"select a.*, b.x from A a, B b", false, "", ""},
        {"select * from A inner join B on A.id = B.id", false, "", ""},
        {"select * from A left outer join B on 1=1", false, "", ""},
        {"select count(*) from A", false, "", ""},
        {"select a + 1 from A", false, "", ""},
        {"select 'x' as k, a from A", false, "", ""},
        {"select distinct a from A", false, "", ""},
        {"select a from A group by a", false, "", ""},
        {"select a from A union select a from B", false, "", ""},
        {"select * from (select * from A) s", false, "", ""},
        {"update A set a = 1", false, "", ""},
        {"select * from A; delete from A", false, "", ""},
    };
    for (const auto &c : cases) {
        const SimpleSelect s = parseSimpleSelect(QString::fromUtf8(c.sql));
        EXPECT_EQ(s.simple, c.simple) << c.sql;
        if (c.simple) {
            EXPECT_EQ(s.table, QString::fromUtf8(c.table)) << c.sql;
            EXPECT_EQ(s.columns.join(','), QString::fromUtf8(c.columns)) << c.sql;
        } else {
            // A refused selection must say why.
            EXPECT_FALSE(s.why.isEmpty()) << c.sql;
        }
    }
}

TEST(DbSelectShape, TypeNamesGiveTheComponentsCodes)
{
    // Case and a length or precision in parentheses do not matter: nvarchar(50) is looked up as
    // nvarchar. An empty or unknown name falls back to adVarWChar.
    const struct {
        const char *declared;
        int code;
    } cases[] = {
        {"int", adInteger},
        {"INTEGER", adInteger},
        {"nvarchar(50)", adVarWChar},
        {"varchar(20)", adVarChar},
        {"decimal(18, 2)", adNumeric},
        {"money", adCurrency},
        {"datetime", adDBTimeStamp},
        {"bit", adBoolean},
        {"image", adLongVarBinary},
        {"", adVarWChar},
        {"whatever", adVarWChar},
        {"unsigned big int", adInteger},
    };
    for (const auto &c : cases)
        EXPECT_EQ(typeCodeFromDeclared(QString::fromUtf8(c.declared)), c.code) << c.declared;
}

TEST(DbSelectShape, ValuesBindAsTheirColumnsType)
{
    EXPECT_EQ(bindableValue(adInteger, QString("42")).typeId(), QMetaType::Int);
    EXPECT_TRUE(bindableValue(adInteger, QString("")).isNull());
    // The Null keeps the column's type, so it is a typed Null and not an invalid QVariant.
    EXPECT_EQ(bindableValue(adInteger, QString("")).typeId(), QMetaType::Int);
    EXPECT_EQ(bindableValue(adVarWChar, QString("")), QVariant(QString("")));
    // Only for text columns is empty text a value of its own; for a number it means Null.
    EXPECT_FALSE(bindableValue(adVarWChar, QString("")).isNull());
    EXPECT_TRUE(bindableValue(adVarWChar, QVariant()).isNull());
    // The digits stay text, since these 17 are more than the 15 a double is sure to keep.
    EXPECT_EQ(bindableValue(adNumeric, QString("12.345678901234567")), QVariant(QString("12.345678901234567")));
    EXPECT_EQ(bindableValue(adDBTimeStamp, QString("2024-01-05 10:30:00")).typeId(), QMetaType::QDateTime);
    // Text that is not a number is passed on for the database to refuse.
    EXPECT_EQ(bindableValue(adInteger, QString("abc")), QVariant(QString("abc")));
}

} // namespace
