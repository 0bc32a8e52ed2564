/*
 * These table-driven tests follow a filter condition from the text of a list cell, such as
 * "[等于]5", to the SQL text it turns into. The first tests take the steps one by one: splitting the
 * cell, mapping its word, sorting the column type and recognising a number. The next ones check a
 * finished term and then the chain of terms built from a whole list, and the last two check which
 * input is refused. Expected strings are compared character for character, so spaces, quotes and
 * brackets in the SQL are part of what is fixed here.
 */
#include "filter/ConditionBuilder.h"
#include "filter/FilterFixture.h"

#include <gtest/gtest.h>

using namespace nv;

namespace {

struct CellCase {
    const char *cell;
    const char *word;
    const char *value;
};

TEST(ConditionCell, ReadsWordAndTrimmedValue)
{
    // The first "]" ends the word, so "[等于]a]b" gives "等于" and "a]b". The value loses blanks on
    // both sides, and empty brackets or an empty cell give empty strings.
    const CellCase cases[] = {
        {"[等于]100", "等于", "100"},
        {"[在...范围]10--20", "在...范围", "10--20"},
        {"[包含]abc", "包含", "abc"},
        {"[等于] 5", "等于", "5"},
        {"[等于]  abc ", "等于", "abc"},
        {"[等于]a]b", "等于", "a]b"},
        {"[]x", "", "x"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(getOperatorWord(QString::fromUtf8(c.cell)), QString::fromUtf8(c.word));
        EXPECT_EQ(getConditionValue(QString::fromUtf8(c.cell)), QString::fromUtf8(c.value));
    }
}

TEST(ConditionCell, MapsOperatorWordsExactly)
{
    // A word matches whole or not at all: a blank inside it, or the single character "…" in place
    // of three dots, gives an empty operator. 包含, 开头是 and 结尾是 all map to Like, so the operator
    // alone can't tell where the wildcards go; the word is still needed for that.
    const std::pair<const char *, const char *> cases[] = {
        {"等于", "="},
        {"大于", ">"},
        {"小于", "<"},
        {"大于等于", ">="},
        {"小于等于", "<="},
        {"不等于", "<>"},
        {"包含", "Like"},
        {"在...范围", "Between...And"},
        {"在...之间", "Between...And"},
        {"开头是", "Like"},
        {"结尾是", "Like"},
        {"为空", "Is Null"},
        {"不为空", "Is Not Null"},
        {"等 于", ""},
        {"在…范围", ""},
        {"=", ""},
        {"", ""},
        {"Between...And", ""},
    };
    for (const auto &[word, op] : cases) {
        SCOPED_TRACE(word);
        EXPECT_EQ(mapOperator(QString::fromUtf8(word)), QString::fromUtf8(op));
    }
}

TEST(ConditionCell, ColumnKindByExactTypeName)
{
    // Spelling counts, including case: "Bit" and "bit" are numbers while "BIT" is None. None
    // doesn't mean that a column can't be filtered; the "char" rows of the buildTerm test show
    // terms for such a type.
    const std::pair<const char *, ValueKind> cases[] = {
        {"Bit", ValueKind::Number},     {"bit", ValueKind::Number},    {"float", ValueKind::Number},
        {"int", ValueKind::Number},     {"real", ValueKind::Number},   {"smallint", ValueKind::Number},
        {"tinyint", ValueKind::Number}, {"datetime", ValueKind::Date}, {"smalldatetime", ValueKind::Date},
        {"timestamp", ValueKind::Date}, {"ntext", ValueKind::Text},    {"text", ValueKind::Text},
        {"nvarchar", ValueKind::Text},  {"varchar", ValueKind::Text},  {"BIT", ValueKind::None},
        {"Int", ValueKind::None},       {"DateTime", ValueKind::None}, {"char", ValueKind::None},
        {"decimal", ValueKind::None},   {"money", ValueKind::None},    {"", ValueKind::None},
        {"202", ValueKind::None},       {"int ", ValueKind::None},
    };
    for (const auto &[type, kind] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(columnKind(QString::fromUtf8(type)), kind);
    }
}

TEST(ConditionCell, PlainDecimalTest)
{
    // One leading sign, ASCII digits and at most one point are accepted, with at least one digit:
    // ".5" and "5." pass, "." fails. The full-width "１２" must fail although QChar::isDigit accepts
    // such characters, because a value that passes can end up in the SQL without quotes.
    const std::pair<const char *, bool> cases[] = {
        {"5", true},    {"-5", true},     {"+5", true},    {"3.25", true},    {".5", true},
        {"5.", true},   {"-0.5", true},   {"", false},     {"-", false},      {".", false},
        {"5kg", false}, {"1.2.3", false}, {"--5", false},  {"1e5", false},    {" 5", false},
        {"5 ", false},  {"0x10", false},  {"１２", false}, {"1;drop", false}, {"1 or 1=1", false},
    };
    for (const auto &[text, plain] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isPlainDecimal(QString::fromUtf8(text)), plain);
    }
}

// The expected term starts with " And (", so terms can be strung together and appended to a where
// clause that already holds a condition.
struct TermCase {
    const char *type;
    const char *cell;
    const char *term;
};

TEST(buildTerm, OneTermPerCondition)
{
    // A value goes in bare only if it is a plain decimal and the column is not a text or date
    // type: "5" gives F=5 for int but F='5' for varchar, and "5kg" is quoted even for int. Quotes
    // inside a value are doubled. A range is cut at its first "--", so "-5---10" becomes -5 and
    // -10, and each bound is quoted on its own merits, as in 1.5 And 'x'. Like patterns are quoted
    // for every type shown, and 为空 ignores a value after the word.
    const TermCase cases[] = {
        {"varchar", "[等于]C001", " And (F='C001')"},
        {"int", "[大于]10", " And (F>10)"},
        {"int", "[小于]10", " And (F<10)"},
        {"float", "[大于等于]1.5", " And (F>=1.5)"},
        {"int", "[小于等于]-3", " And (F<=-3)"},
        {"int", "[不等于]0", " And (F<>0)"},
        {"nvarchar", "[大于]b", " And (F>'b')"},
        {"nvarchar", "[等于]O'Neil", " And (F='O''Neil')"},
        // 包含 finds the value anywhere, 开头是 at the start, 结尾是 at the end;
        // the value's own "%" and "_" stay wildcards.
        {"nvarchar", "[包含]abc", " And (F Like '%abc%')"},
        {"int", "[包含]12", " And (F Like '%12%')"},
        {"nvarchar", "[开头是]abc", " And (F Like 'abc%')"},
        {"nvarchar", "[结尾是]abc", " And (F Like '%abc')"},
        {"nvarchar", "[包含]a_b%", " And (F Like '%a_b%%')"},
        {"nvarchar", "[开头是]50%", " And (F Like '50%%')"},
        {"nvarchar", "[结尾是][x]!", " And (F Like '%[x]!')"},
        {"nvarchar", "[包含]O'N", " And (F Like '%O''N%')"},
        {"nvarchar", "[包含]%' or 1=1 --", " And (F Like '%%'' or 1=1 --%')"},
        // 为空: Null, and for text also no characters (text and ntext take Like, not "=").
        {"nvarchar", "[为空]", " And (F Is Null Or F Like '')"},
        {"ntext", "[不为空]", " And (F Is Not Null And F Not Like '')"},
        {"int", "[为空]", " And (F Is Null)"},
        {"datetime", "[不为空]", " And (F Is Not Null)"},
        {"int", "[为空]5", " And (F Is Null)"},
        {"int", "[在...范围]10--20", " And (F Between 10 And 20)"},
        {"int", "[在...范围]-5---10", " And (F Between -5 And -10)"},
        {"float", "[在...范围]1.5--x", " And (F Between 1.5 And 'x')"},
        {"datetime", "[在...之间]2024-01-01--2024-03-31", " And (F Between '2024-01-01' And '2024-03-31')"},
        {"datetime", "[等于]2024-01-01", " And (F='2024-01-01')"},
        {"smalldatetime", "[不等于]2024-01-01", " And (F<>'2024-01-01')"},
        {"int", "[等于] 5", " And (F=5)"},
        {"int", "[等于]5kg", " And (F='5kg')"},
        {"int", "[等于]1 or 1=1", " And (F='1 or 1=1')"},
        {"int", "[等于]1); drop table T;--", " And (F='1); drop table T;--')"},
        {"varchar", "[等于]5", " And (F='5')"},
        {"char", "[等于]x'y", " And (F='x''y')"},
        {"char", "[等于]7", " And (F=7)"},
    };
    // No dialect is passed here, and dates keep their dashes; the next test names the dialect in
    // each row.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(buildTerm("F", QString::fromUtf8(c.type), QString::fromUtf8(c.cell)), QString::fromUtf8(c.term));
    }
}

// In the SQL of the rows' database: names that are not regular identifiers
// delimited, T-SQL dates in the form every language setting reads alike;
// regular names and SQLite's dates as they were.
TEST(buildTerm, NamesAndDatesInTheDialectOfTheRows)
{
    // A delimiter inside a name is doubled: a]b becomes [a]]b] in T-SQL, and a leading double
    // quote becomes three in SQLite. Group is bracketed for being a reserved word, though its
    // letters are ordinary. Dashes are dropped only from full dates in date columns: the nvarchar
    // value and the Like pattern 2024-01 keep theirs, since there the text itself is matched.
    const struct {
        SqlDialect dialect;
        const char *field, *type, *cell, *term;
    } cases[] = {
        {SqlDialect::TSql, "dDate", "datetime", "[等于]2024-01-05", " And (dDate='20240105')"},
        {SqlDialect::TSql, "dDate", "smalldatetime", "[在...之间]2023-12-01--2024-01-10",
         " And (dDate Between '20231201' And '20240110')"},
        {SqlDialect::TSql, "dDate", "datetime", "[包含]2024-01", " And (dDate Like '%2024-01%')"},
        {SqlDialect::TSql, "Unit Price", "nvarchar", "[为空]", " And ([Unit Price] Is Null Or [Unit Price] Like '')"},
        {SqlDialect::TSql, "cName", "nvarchar", "[等于]2024-01-05", " And (cName='2024-01-05')"},
        {SqlDialect::TSql, "Group", "int", "[等于]5", " And ([Group]=5)"},
        {SqlDialect::TSql, "Unit Price", "float", "[大于]1.5", " And ([Unit Price]>1.5)"},
        {SqlDialect::TSql, "a]b", "int", "[等于]1", " And ([a]]b]=1)"},
        {SqlDialect::Postgres, "a.b", "int", "[等于]1", " And (\"a.b\"=1)"},
        {SqlDialect::Sqlite, "dDate", "datetime", "[等于]2024-01-05", " And (dDate='2024-01-05')"},
        {SqlDialect::Sqlite, "\"lead", "varchar", "[等于]x", " And (\"\"\"lead\"='x')"},
        {SqlDialect::Sqlite, "客户编码", "varchar", "[等于]x", " And (客户编码='x')"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(
            buildTerm(QString::fromUtf8(c.field), QString::fromUtf8(c.type), QString::fromUtf8(c.cell), c.dialect),
            QString::fromUtf8(c.term));
    }
}

TEST(conditionFromRows, WalksTheListInOrder)
{
    // One grid serves all the cases, which works because building a condition leaves it unchanged;
    // the test ReadsNeitherGridIntoChange holds that rule.
    auto grid = test::makeViewGrid({"客户编码", "数量", "日期", "名称", "金额"},
                                   {"cCusCode", "iQuantity", "dDate", "cName", "mMoney"},
                                   {"varchar", "int", "datetime", "nvarchar", "money"});
    struct Case {
        const char *name;
        QList<QPair<int, QString>> rows;
        const char *expected;
    };
    // The number in each pair picks the grid column, counted from 0: in the last case 2 gives
    // dDate although it stands fourth in the braces. A row without a condition adds nothing, not
    // even an empty " And ()", so a list with no conditions gives an empty string.
    const Case cases[] = {
        {"empty list", {}, ""},
        {"no conditions", {{0, ""}, {1, ""}, {2, ""}}, ""},
        {"two terms", {{0, "[等于]C001"}, {1, "[大于]10"}}, " And (cCusCode='C001') And (iQuantity>10)"},
        {"ranges on several columns",
         {{0, "[包含]01"}, {1, "[在...范围]1--5"}, {2, "[在...之间]2024-01-01--2024-02-01"}, {3, "[等于]x"}},
         " And (cCusCode Like '%01%') And (iQuantity Between 1 And 5)"
         " And (dDate Between '2024-01-01' And '2024-02-01') And (cName='x')"},
        {"gaps skipped",
         {{0, ""}, {1, "[在...范围]-5---10"}, {3, ""}, {2, "[等于]2024-05-06"}},
         " And (iQuantity Between -5 And -10) And (dDate='2024-05-06')"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto list = test::makeConditionList(c.rows);
        EXPECT_EQ(conditionFromRows(*list, *grid), QString::fromUtf8(c.expected));
    }
}

TEST(conditionFromRows, StripsSortMarkFromFieldName)
{
    // The field names carry a trailing arrow as sort mark. Left in place, it would become part of
    // the column name in the SQL, and cCode↓ names no column.
    auto grid = test::makeViewGrid({"编码", "数量"}, {"cCode\u2193", "iQty\u2191"}, {"varchar", "int"}, {}, "英文");
    auto list = test::makeConditionList({{0, "[等于]A"}, {1, "[等于]2"}});
    EXPECT_EQ(conditionFromRows(*list, *grid), QStringLiteral(" And (cCode='A') And (iQty=2)"));
}

TEST(conditionFromRows, ReadsNeitherGridIntoChange)
{
    auto grid = test::makeViewGrid({"编码"}, {"cCode"}, {"varchar"}, {{"A"}, {"B"}});
    auto list = test::makeConditionList({{0, "[等于]A"}});
    // The row counts are taken before the call, whose result is dropped because only side effects
    // matter here.
    const int rows = grid->rows(), listRows = list->rows();
    conditionFromRows(*list, *grid);
    EXPECT_EQ(grid->rows(), rows);
    EXPECT_EQ(list->rows(), listRows);
    // Row 1 is the first condition of the list, with its text in column 1. In the view grid, row 1
    // holds the field names, which the conditions are built from.
    EXPECT_EQ(list->textMatrix(1, 1), QStringLiteral("[等于]A"));
    EXPECT_EQ(grid->textMatrix(1, 0), QStringLiteral("cCode"));
}

TEST(checkCondition, RefusesTheOpenCases)
{
    struct Case {
        const char *word;
        const char *value;
        bool refused;
    };
    // A range needs two bounds that aren't blank, so "10", "10--", "--20" and "10-- " are all
    // refused. 为空 and 不为空 are accepted with an empty value, and a word that isn't in the operator
    // table is refused whatever its value.
    const Case cases[] = {
        {"等于", "5", false},
        {"包含", "abc", false},
        {"在...范围", "10--20", false},
        {"在...范围", "-5---10", false},
        {"在...之间", "2024-01-01--2024-02-01", false},
        {"在...范围", "10", true},
        {"在...范围", "10--", true},
        {"在...范围", "--20", true},
        {"在...范围", "10-- ", true},
        {"在...之间", "2024-01-01", true},
        {"为空", "", false},
        {"不为空", "", false},
        {"开头是", "a", false},
        {"等", "5", true},
        {"like", "5", true},
        {"等于]x", "5", true},
        {"", "5", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + c.value);
        const QString why = checkCondition(QString::fromUtf8(c.word), QString::fromUtf8(c.value));
        // An empty result means accepted; otherwise it holds the reason. The wording isn't
        // compared, only printed when a case fails.
        EXPECT_EQ(!why.isEmpty(), c.refused) << why.toStdString();
    }
}

TEST(checkCondition, RangeBoundsMustReadBack)
{
    // Two bounds are accepted only if joining them with "--" and cutting at the first "--" returns
    // the same pair. "5-" and "3" join to "5---3", which would read back as 5 and -3. "0" and
    // "1--2" join to "0--1--2" and survive, because the first cut falls in the right place. Blanks
    // around a bound do no harm.
    const std::tuple<const char *, const char *, bool> cases[] = {
        {"10", "20", false},
        {"-5", "-10", false},
        {" 1 ", " 2", false},
        {"0", "1--2", false},
        {"2024-01-01", "2024-02-01", false},
        {"5-", "3", true},
        {"1--2", "3", true},
        {"1); drop table T; --", "10", true},
    };
    for (const auto &[first, second, refused] : cases) {
        SCOPED_TRACE(std::string(first) + " / " + second);
        EXPECT_EQ(!checkRangeBounds(QString::fromUtf8(first), QString::fromUtf8(second)).isEmpty(), refused);
    }
}

} // namespace
