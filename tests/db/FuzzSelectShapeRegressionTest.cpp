// Inputs the select-shape fuzz harness found.
#include "db/DbTypes.h"

#include <gtest/gtest.h>

using namespace nv;

namespace {

// Texts that end where the reader expects one more word (an alias after
// "as", the count after "top") read as ending there: the reader never looks
// past the last word (it used to read beyond its list of words), and the
// answer does not change with whitespace of any kind after the text.
TEST(FuzzSelectShapeRegression, TextEndingWhereAWordIsExpectedReadsAsEndingThere)
{
    const struct {
        const char *sql;
        bool simple;
        const char *table;
        const char *columns;
    } cases[] = {
        {"select id , note from small as \u3000", true, "small", "id,note"},
        {"select id , note from small as", true, "small", "id,note"},
        {"select * from dbo.small as", true, "dbo.small", "*"},
        {"select top", false, "", ""},
        {"select top (", false, "", ""},
        {"select top ( 5", false, "", ""},
        {"select id as", false, "", ""},
        {"select t.", false, "", ""},
    };
    for (const auto &c : cases) {
        for (const char *after : {"", " ", "\u3000", "\n\t", "\u00a0\u2028"}) {
            const QString sql = QString::fromUtf8(c.sql) + QString::fromUtf8(after);
            const SimpleSelect s = parseSimpleSelect(sql);
            EXPECT_EQ(s.simple, c.simple) << sql.toStdString();
            EXPECT_EQ(s.table.toStdString(), c.table) << sql.toStdString();
            EXPECT_EQ(s.why.isEmpty(), c.simple) << sql.toStdString();
            if (c.simple) {
                EXPECT_EQ(s.columns.join(u',').toStdString(), c.columns) << sql.toStdString();
            }
        }
    }
}

// A delimited name that is never closed is no name: the table is not taken
// to be the rest of the text (which grew with every space typed after it).
TEST(FuzzSelectShapeRegression, UnclosedDelimitedNameIsNoName)
{
    for (const char *sql : {"select * from [small", "select * from \"small ", "select * from `a``b",
                            "select * from [a]]", "select [id from small", "select id as 'x from small"}) {
        const SimpleSelect s = parseSimpleSelect(QString::fromUtf8(sql));
        EXPECT_FALSE(s.simple) << sql;
        EXPECT_FALSE(s.why.isEmpty()) << sql;
    }
    // Closed ones still read, a doubled closing character inside included.
    const SimpleSelect s = parseSimpleSelect(QStringLiteral("select [a]]b], \"c\"\"d\" from [t]]x] where n = 'it''s'"));
    EXPECT_TRUE(s.simple) << s.why.toStdString();
    EXPECT_EQ(s.tableParts, QStringList{"t]x"});
    EXPECT_EQ(s.columns, (QStringList{"a]b", "c\"d"}));
}

} // namespace
