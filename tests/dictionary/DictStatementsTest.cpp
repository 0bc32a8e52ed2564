/*
 * Runs the dictionary's SQL statements and save rules against a real SQLite file and compares the
 * outcome with expected text. The database tests mostly follow one path: rows go in through
 * DictFixture's own handle, the dict function runs on the fixture's Connection, and the result is
 * read from its result set or, for saves, back through f.column(), so a save counts only once it
 * is committed. The tests of leadingNumber and categoryRowsToSave need no database. Results of
 * several rows are joined with "|", so one string comparison checks values, order and count
 * together.
 */
#include "dictionary/DictStatements.h"
#include "dictionary/CategoryRules.h"
#include "dictionary/DictFixture.h"

#include "db/ResultSet.h"
#include "grid/FlexGrid.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace nv::test {
namespace {

using dict::tableListFor;

/// Picker dictionary: categories 1 凭证, 2 科目, 3 空类 (no tables), 5 it's.
class TableListTest : public ::testing::Test {
protected:
    // Adds the awkward rows to the picker's three tables: a type 99 that no category has, a quote
    // in a category name and in a table name, and a name that holds both LIKE wildcards. That
    // makes six tables, the count FormsWithAndWithoutFilterText checks at its end.
    void SetUp() override
    {
        f.addPickerRows();
        f.addCategory(5, QStringLiteral("it's"));
        f.addTable(QStringLiteral("Orphan"), QStringLiteral("孤儿表"), QString(), 99);
        f.addTable(QStringLiteral("O'Brien"), QStringLiteral("奥布莱恩"), QString(), 5);
        f.addTable(QStringLiteral("code_50%off"), QStringLiteral("凭证_百分比"), QString(), 1);
    }

    /// 表名 of the listed rows joined with "|"; "error: ..." when the statement fails.
    QString list(const QString &category, int column, const QString &text)
    {
        try {
            auto rs = dict::openTableList(f.conn(), tableListFor(category, column, text));
            QStringList names;
            for (qint64 r = 0; r < rs->recordCount(); ++r)
                names << (rs->isNullAt(r, 0) ? QStringLiteral("<null>") : rs->textAt(r, 0));
            // Checked for an empty list too: each form of the statement must give the same three
            // columns.
            EXPECT_EQ(rs->fieldCount(), 3);
            return names.join(u'|');
        } catch (const DbError &e) {
            return QStringLiteral("error: ") + e.description();
        }
    }

    DictFixture f;
};

TEST_F(TableListTest, FormsWithAndWithoutFilterText)
{
    struct Case {
        const char *category;
        int column;
        const char *text;
        const char *expected;
    };
    // The column number picks what the text is matched against: 0 the table name, 1 the Chinese
    // name, 2 the database. The text may stand anywhere and ASCII case does not count, so "acc"
    // finds Accinformation as well as GL_accsum. The expected order is by character code, which
    // puts code_50%off after all names that start with a capital. 空类 with the text "a" gives no
    // row, because the Null name of its outer join row matches no pattern.
    const Case cases[] = {
        {"全部", 0, "", "Accinformation|GL_accsum|GL_accvouch|O'Brien|Orphan|code_50%off"},
        {"全部", 0, "acc", "Accinformation|GL_accsum|GL_accvouch"},
        {"全部", 0, "O'B", "O'Brien"},
        {"全部", 0, "c_de", "code_50%off"}, // _ is any one character
        {"全部", 0, "GL%sum", "GL_accsum"}, // % is any characters
        {"全部", 0, "%", "Accinformation|GL_accsum|GL_accvouch|O'Brien|Orphan|code_50%off"},
        {"全部", 1, "凭证", "GL_accvouch|code_50%off"},
        {"全部", 2, "UFSys", "Accinformation"},
        {"全部", 0, "'); drop table [数据库表文档]; --", ""},
        {"凭证", 0, "", "GL_accvouch|code_50%off"},
        {"凭证", 1, "百分", "code_50%off"},
        {"it's", 0, "", "O'Brien"},
        {"空类", 0, "", "<null>"}, // the outer join keeps the category's row
        {"空类", 0, "a", ""},
        {"不存在", 0, "", ""},
        {"其它", 0, "", "Accinformation|Orphan"}, // Null and an ID that no category has
        {"其它", 0, "Orp", "Orphan"},
        {"其它", 1, "凭证", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(list(QString::fromUtf8(c.category), c.column, QString::fromUtf8(c.text)).toStdString(),
                  std::string(c.expected))
            << c.category << " / " << c.column << " / " << c.text;
    }
    // The case with "drop table" in its text must have been taken as plain text: without the
    // table, column() would return an error text instead of 6.
    EXPECT_EQ(f.column(QStringLiteral("select count(*) from [数据库表文档]")), QStringLiteral("6"));
}

TEST_F(TableListTest, EmptyCategoryRowHasEmptyCells)
{
    // The only row here comes from the outer join and has Null in its cells. list() shows such a
    // cell as <null> through isNullAt, while textAt has to give empty text for it.
    auto rs = dict::openTableList(f.conn(), tableListFor(QStringLiteral("空类"), 0, QString()));
    ASSERT_EQ(rs->recordCount(), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(rs->textAt(0, c).isEmpty());
}

TEST_F(TableListTest, CategoryWithoutIdDoesNotHideUncategorisedTables)
{
    // In SQL, "x not in (...)" is never true once the list holds a Null. A lookup of uncategorised
    // tables that compared with all IDs in that way would come out empty as soon as one category
    // has no ID.
    f.addCategory(QVariant(), QStringLiteral("无编号"));
    EXPECT_EQ(list(QStringLiteral("其它"), 0, QString()), QStringLiteral("Accinformation|Orphan"));
}

TEST_F(TableListTest, CategoryNamesInIdOrder)
{
    // The IDs go in as 7, 2, 4.5, so neither the order of insertion nor its reverse passes for ID
    // order.
    f.exec(QStringLiteral("delete from [数据表分类]"));
    f.addCategory(7, QStringLiteral("七"));
    f.addCategory(2, QStringLiteral("二"));
    f.addCategory(4.5, QStringLiteral("四点五"));
    EXPECT_EQ(dict::categoryNames(f.conn()),
              (QStringList{QStringLiteral("二"), QStringLiteral("四点五"), QStringLiteral("七")}));
    f.exec(QStringLiteral("drop table [数据表分类]"));
    // A missing category table must be reported and not look like an empty list; categoryIdByName,
    // in contrast, turns the same failure into Null.
    EXPECT_THROW(dict::categoryNames(f.conn()), DbError);
}

TEST(leadingNumber, ReadsTheLeadingNumber)
{
    struct Case {
        const char *text;
        double value;
    };
    // Reading stops where the number can no longer go on: "7a" gives 7, and "1e" gives 1 because
    // the exponent has no digits. Blanks are skipped even between digits, so "1 2" gives 12. Text
    // without a number gives 0, and so does 1e999, which is too large for a double.
    const Case cases[] = {{"12", 12}, {"3.5", 3.5},  {"7a", 7}, {"x", 0},    {"", 0},     {"  8 ", 8},
                          {"-2", -2}, {"1e3", 1000}, {"1e", 1}, {".5", 0.5}, {"1 2", 12}, {"1e999", 0},
                          {"4.0", 4}, {"+6", 6},     {"-", 0},  {"0", 0},    {"5.", 5}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(dict::leadingNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(categoryRowsToSave, SaveRules)
{
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> rows;
        const char *expected; // "id:type" joined with "|"
    };
    // IDs are compared by the number read from them, so "4", "4.0" and "4x" are the same ID and
    // the first row wins. An ID counts as used even when its own row is dropped: with "4" and an
    // empty name above "4.0" and "b", nothing is saved. IDs must be above 0, which also drops text
    // that reads as 0.
    const std::vector<Case> cases = {
        {"kept and trimmed", {{"1", "凭证"}, {" 2 ", "  科目 "}, {"", ""}}, "1:凭证|2:科目"},
        {"empty name", {{"1", ""}, {"2", "   "}, {"3", "c"}}, "3:c"},
        {"id not above 0", {{"0", "a"}, {"-1", "b"}, {"x", "c"}, {"", "d"}}, ""},
        {"leading number", {{"7a", "a"}, {"3.5", "b"}}, "7:a|3.5:b"},
        {"first of equal ids", {{"4", "a"}, {"4.0", "b"}, {"4x", "c"}}, "4:a"},
        {"dropped upper still counts", {{"4", ""}, {"4.0", "b"}}, ""},
        {"invalid upper row with other id", {{"0", "a"}, {"0", "b"}, {"1", "c"}}, "1:c"},
    };
    for (const Case &c : cases) {
        FlexGrid g;
        g.setCols(2);
        // One row more than the case has, for the heading: case row i goes to grid row i + 1, and
        // the heading must not turn up in the result.
        g.setRows(int(c.rows.size()) + 1);
        g.setFixedRows(1);
        g.setTextMatrix(0, 0, QStringLiteral("ID"));
        g.setTextMatrix(0, 1, QStringLiteral("Type"));
        for (size_t i = 0; i < c.rows.size(); ++i) {
            g.setTextMatrix(int(i) + 1, 0, QString::fromUtf8(c.rows[i].first));
            g.setTextMatrix(int(i) + 1, 1, QString::fromUtf8(c.rows[i].second));
        }
        QStringList out;
        // arg() writes a whole number without a fraction, so the ID 4.0 appears as "4" and 3.5
        // stays "3.5".
        for (const dict::CategoryRow &r : dict::categoryRowsToSave(g))
            out << QStringLiteral("%1:%2").arg(r.id).arg(r.type);
        EXPECT_EQ(out.join(u'|').toStdString(), std::string(c.expected)) << c.name;
    }
}

TEST(CategorySave, ReplacesTheCategoriesWithIdAndTypeOnly)
{
    DictFixture f;
    f.addCategory(1, QStringLiteral("旧"));
    f.addCategory(2, QStringLiteral("去掉"));
    // One save covers all three changes: 1 gets a new name, 2 disappears because it is not in the
    // list, and 3.5 and 4 are new.
    dict::saveCategories(f.conn(),
                         {{1, QStringLiteral("新")}, {3.5, QStringLiteral("三点五")}, {4, QStringLiteral("it's")}});
    EXPECT_EQ(f.column(QStringLiteral("select [ID] || ':' || [Type] from [数据表分类] order by [ID]")),
              QStringLiteral("1:新|3.5:三点五|4:it's"));
    // addCategory fills 说明 with 'x'. Null in every row shows that the save writes only ID and Type
    // and does not carry the old text over, not even for the ID 1 that stays.
    EXPECT_EQ(f.column(QStringLiteral("select [说明] from [数据表分类]")), QStringLiteral("<null>|<null>|<null>"));
}

TEST(CategorySave, FailingInsertLeavesCategoriesUnchanged)
{
    DictFixture f;
    f.addCategory(1, QStringLiteral("甲"));
    f.addCategory(2, QStringLiteral("乙"));
    // Only the second of the three rows is refused, so the save fails midway. raise(abort) undoes
    // just the insert that set it off; getting the old rows back takes a rollback of the whole
    // save.
    f.exec(QStringLiteral("create trigger boom before insert on [数据表分类] when new.[Type] = 'bad' "
                          "begin select raise(abort, 'bad category refused'); end"));
    try {
        dict::saveCategories(f.conn(),
                             {{1, QStringLiteral("丙")}, {2, QStringLiteral("bad")}, {3, QStringLiteral("丁")}});
        ADD_FAILURE() << "the save did not fail";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("bad category refused"))) << e.what();
    }
    // The 'x' proves that these are the old rows and not rewritten ones: a saved row has Null in
    // 说明, and joining Null with || would make the whole cell <null>.
    EXPECT_EQ(f.column(QStringLiteral("select [ID] || ':' || [Type] || ':' || [说明] from [数据表分类] order by [ID]")),
              QStringLiteral("1:甲:x|2:乙:x"));
    // The connection is usable afterwards: no transaction is left open.
    dict::saveCategories(f.conn(), {{9, QStringLiteral("九")}});
    EXPECT_EQ(f.column(QStringLiteral("select [Type] from [数据表分类]")), QStringLiteral("九"));
}

TEST(CategorySave, IntegerKeyColumnTakesWholeIdsAndRefusesFractions)
{
    DictFixture f;
    f.exec(QStringLiteral("drop table [数据表分类]"));
    // An "integer primary key" column in SQLite holds integers only: 4.0 is stored as 4, but 3.5
    // is refused with an error, whereas the fixture's plain integer column keeps 3.5 as it is.
    // This table also has no 说明, so a save that named that column would fail here.
    f.exec(QStringLiteral("create table [数据表分类] (ID integer primary key, Type text)"));
    f.exec(QStringLiteral("insert into [数据表分类] values (1, '甲')"));
    dict::saveCategories(f.conn(), {{4.0, QStringLiteral("四")}, {2, QStringLiteral("二")}});
    EXPECT_EQ(f.column(QStringLiteral("select [ID] || ':' || typeof([ID]) from [数据表分类] order by [ID]")),
              QStringLiteral("2:integer|4:integer"));
    // The ID 1 is valid and 3.5 is not, and the list fails as a whole: the rows 2 and 4 of the
    // save before must still be there, without a new row 1.
    EXPECT_THROW(dict::saveCategories(f.conn(), {{1, QStringLiteral("一")}, {3.5, QStringLiteral("三点五")}}), DbError);
    EXPECT_EQ(f.column(QStringLiteral("select [ID] || ':' || [Type] from [数据表分类] order by [ID]")),
              QStringLiteral("2:二|4:四"));
}

TEST(CategorySave, ReadOnlyDatabaseLosesNothing)
{
    DictFixture f;
    f.addCategory(1, QStringLiteral("甲"));
    f.addTable(QStringLiteral("T"), QStringLiteral("表"), QString(), 1);
    f.conn().call([&] { QSqlQuery(QStringLiteral("PRAGMA query_only=1"), f.conn().database()); });
    EXPECT_THROW(dict::saveCategories(f.conn(), {{2, QStringLiteral("乙")}}), DbError);
    EXPECT_THROW(dict::saveTableProperties(f.conn(), QStringLiteral("T"), QStringLiteral("新"), 1), DbError);
    EXPECT_EQ(f.column(QStringLiteral("select [ID] || ':' || [Type] from [数据表分类]")), QStringLiteral("1:甲"));
    EXPECT_EQ(f.column(QStringLiteral("select [表中文名] from [数据库表文档]")), QStringLiteral("表"));
}

TEST(TableProperties, SaveAndLookup)
{
    DictFixture f;
    f.addCategory(1, QStringLiteral("甲"));
    f.addCategory(2, QStringLiteral("it's"));
    f.addCategory(3, QStringLiteral("甲"));
    // Two rows share this name, and the name holds a quote: the save below must change only the
    // first of them.
    f.addTable(QStringLiteral("T'1"), QStringLiteral("旧名"), QStringLiteral("db"), 1);
    f.addTable(QStringLiteral("T'1"), QStringLiteral("第二行"), QStringLiteral("db"), 1);
    f.addTable(QStringLiteral("U"), QStringLiteral("U名"), QString(), 1);

    EXPECT_EQ(dict::categoryIdByName(f.conn(), QStringLiteral("it's")).toInt(), 2);
    EXPECT_EQ(dict::categoryIdByName(f.conn(), QStringLiteral("甲")).toInt(), 1); // first of equal names
    // 其它 is not a row of the category table, so its ID is Null, the same value that marks a table
    // as uncategorised when it is saved.
    EXPECT_TRUE(dict::categoryIdByName(f.conn(), QStringLiteral("其它")).isNull());

    EXPECT_TRUE(dict::saveTableProperties(f.conn(), QStringLiteral("T'1"), QStringLiteral("新名"),
                                          dict::categoryIdByName(f.conn(), QStringLiteral("it's"))));
    // The first row has the new name and type 2, the ID of "it's", while 数据库 and 备注 keep their
    // values. The order by rowid keeps the two rows of equal name in the order they were added.
    EXPECT_EQ(f.column(QStringLiteral("select [表中文名] || ':' || [类型] || ':' || [数据库] || ':' || [备注] "
                                      "from [数据库表文档] where [表名] = 'T''1' order by rowid")),
              QStringLiteral("新名:2:db:r|第二行:1:db:r"));

    // A Null ID is stored as Null and takes the table out of its category.
    EXPECT_TRUE(dict::saveTableProperties(f.conn(), QStringLiteral("U"), QStringLiteral("U名"), QVariant()));
    EXPECT_EQ(f.column(QStringLiteral("select [类型] from [数据库表文档] where [表名] = 'U'")),
              QStringLiteral("<null>"));

    // false means that no table has this name, which includes the empty name. The count below
    // makes sure that no row was changed or added in that case.
    EXPECT_FALSE(dict::saveTableProperties(f.conn(), QStringLiteral("none"), QStringLiteral("x"), 1));
    EXPECT_FALSE(dict::saveTableProperties(f.conn(), QString(), QStringLiteral("x"), 1));
    EXPECT_EQ(f.column(QStringLiteral("select count(*) from [数据库表文档] where [表中文名] = 'x'")),
              QStringLiteral("0"));

    f.exec(QStringLiteral("drop table [数据表分类]"));
    EXPECT_TRUE(dict::categoryIdByName(f.conn(), QStringLiteral("甲")).isNull()); // failure is no value
}

TEST(FieldStatements, ColumnsOfTableAndCaptionsOfColumn)
{
    DictFixture f;
    // The values are bound by position: 表名, 字段名, 字段中文名, 类型, 序号. c2 goes in before c1 but has the
    // higher 序号, so the expected order c1, c2 can come only from sorting.
    const char *insert = "insert into [数据库字段文档] values (?, ?, ?, ?, ?)";
    f.exec(QString::fromUtf8(insert),
           {QStringLiteral("A'b"), QStringLiteral("c2"), QStringLiteral("第二"), QStringLiteral("int"), 2});
    f.exec(QString::fromUtf8(insert),
           {QStringLiteral("A'b"), QStringLiteral("c1"), QStringLiteral("第一"), QStringLiteral("text"), 1});
    f.exec(QString::fromUtf8(insert),
           {QStringLiteral("Z"), QStringLiteral("c1"), QStringLiteral("另一"), QStringLiteral("text"), 0});
    auto rs = dict::openTableFields(f.conn(), QStringLiteral("数据库字段文档"), QStringLiteral("A'b"));
    ASSERT_EQ(rs->recordCount(), 2);
    const int name = rs->fieldIndex(QStringLiteral("字段名"));
    EXPECT_EQ(rs->textAt(0, name), QStringLiteral("c1"));
    EXPECT_EQ(rs->textAt(1, name), QStringLiteral("c2"));
    auto caps = dict::openColumnCaptions(f.conn(), QStringLiteral("数据库字段文档"), QStringLiteral("c1"));
    ASSERT_EQ(caps->recordCount(), 2);
    // Z was added last and sorts after A'b by name; it comes first by its 序号, 0 against 1.
    EXPECT_EQ(caps->textAt(0, caps->fieldIndex(QStringLiteral("表名"))), QStringLiteral("Z"));
    // SQL cannot bind a table name as a value, so it becomes part of the statement text. A name
    // with a "]" that would end the bracket quoting must lead to a DbError and not to a changed
    // statement.
    EXPECT_THROW(dict::openTableFields(f.conn(), QStringLiteral("x] union select"), QStringLiteral("A")), DbError);
}

TEST(DictionaryNames, TableAndFieldNamesMatchWithoutAsciiCase)
{
    DictFixture f; // columns of the default (binary) collation, as in an existing file
    const char *insert = "insert into [数据库字段文档] values (?, ?, ?, ?, ?)";
    f.exec(QString::fromUtf8(insert), {QStringLiteral("Accinformation"), QStringLiteral("cSysID"),
                                       QStringLiteral("系统"), QStringLiteral("varchar"), 1});
    f.exec(QString::fromUtf8(insert), {QStringLiteral("Accinformation"), QStringLiteral("cID"), QStringLiteral("编号"),
                                       QStringLiteral("varchar"), 2});
    // The same column name as cSysID but stored in other case: a search for its captions has to
    // find both spellings, whichever case is asked for.
    f.exec(QString::fromUtf8(insert), {QStringLiteral("GL_accvouch"), QStringLiteral("CSYSID"), QStringLiteral("系统2"),
                                       QStringLiteral("varchar"), 1});
    f.addTable(QStringLiteral("Accinformation"), QStringLiteral("账套参数"), QStringLiteral("UFSystem"), QVariant());
    const QString fields = QStringLiteral("数据库字段文档");
    auto column = [](ResultSet &rs, const char *name) {
        QStringList out;
        for (qint64 r = 0; r < rs.recordCount(); ++r)
            out << rs.textAt(r, rs.fieldIndex(QString::fromUtf8(name)));
        return out.join(u'|');
    };
    // An empty expected text means that nothing may match. "accinformatio" and "accinformation_x"
    // are there to show that the whole name is compared, not just its beginning.
    const struct {
        const char *statement;
        QString name;
        QString expected;
    } cases[] = {
        {"columns of a table", QStringLiteral("accinformation"), QStringLiteral("cSysID|cID")},
        {"columns of a table", QStringLiteral("ACCINFORMATION"), QStringLiteral("cSysID|cID")},
        {"columns of a table", QStringLiteral("Accinformation"), QStringLiteral("cSysID|cID")},
        {"columns of a table", QStringLiteral("accinformatio"), QString()},
        {"captions of a column", QStringLiteral("csysid"), QStringLiteral("Accinformation|GL_accvouch")},
        {"captions of a column", QStringLiteral("CsYsId"), QStringLiteral("Accinformation|GL_accvouch")},
        {"captions of a column", QStringLiteral("cid"), QStringLiteral("Accinformation")},
        {"table properties", QStringLiteral("accINFORMATION"), QStringLiteral("新名")},
        {"table properties", QStringLiteral("Accinformation"), QStringLiteral("新名")},
        {"table properties", QStringLiteral("accinformation_x"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.statement) + " " + c.name.toStdString());
        // As a std::string, == below compares the text; on two const char pointers it would
        // compare addresses.
        const std::string statement = c.statement;
        if (statement == "columns of a table") {
            auto rs = dict::openTableFields(f.conn(), fields, c.name);
            EXPECT_EQ(column(*rs, "字段名"), c.expected);
        } else if (statement == "captions of a column") {
            auto rs = dict::openColumnCaptions(f.conn(), fields, c.name);
            EXPECT_EQ(column(*rs, "表名"), c.expected);
        } else {
            // Puts the old name back before each case, so a 新名 found afterwards was written by
            // this case and not by an earlier one.
            f.exec(QStringLiteral("update [数据库表文档] set [表中文名] = '账套参数'"));
            EXPECT_EQ(dict::saveTableProperties(f.conn(), c.name, QStringLiteral("新名"), QVariant()),
                      !c.expected.isEmpty());
            // With no matching row, column() returns empty text, which equals the empty expected
            // value of the case that must save nothing.
            EXPECT_EQ(f.column(QStringLiteral("select [表中文名] from [数据库表文档] where [表中文名] = '新名'")),
                      c.expected);
        }
    }
}

TEST(DictionaryNames, LookupsByNameUseAnIndexOfThatCollation)
{
    // How the demo dictionary is made (names declared without case), and an
    // index that says so itself on a column of the default collation.
    const char *schemas[] = {
        "create table [数据库字段文档] ([表名] text collate nocase, [字段名] text collate nocase, [字段中文名] text, "
        "[类型] text, [序号] integer); create index i1 on [数据库字段文档] ([表名], [序号]); "
        "create index i2 on [数据库字段文档] ([字段名])",
        "create table [数据库字段文档] ([表名] text, [字段名] text, [字段中文名] text, [类型] text, [序号] integer); "
        "create index i1 on [数据库字段文档] ([表名] collate nocase); create index i2 on [数据库字段文档] ([字段名] "
        "collate nocase)",
    };
    // SQLite uses an index for a comparison only if both have the same collation. The lookups must
    // therefore compare with nocase itself; wrapping the column in a function such as lower()
    // would give the same rows but read the whole table.
    for (const char *schema : schemas) {
        SCOPED_TRACE(schema);
        DictFixture f;
        f.exec(QStringLiteral("drop table [数据库字段文档]"));
        // Qt's SQLite driver takes one statement per query, so the schema is cut at each
        // semicolon. That works as long as no name or literal in it contains one.
        for (const QString &statement : QString::fromUtf8(schema).split(u';'))
            f.exec(statement);
        for (const QString &sql :
             {dict::tableFieldsSql(QStringLiteral("数据库字段文档"), QStringLiteral("accinformation")),
              dict::columnCaptionsSql(QStringLiteral("数据库字段文档"), QStringLiteral("csysid"))}) {
            QString plan;
            // A failing ASSERT_TRUE in here leaves only the lambda; plan then stays empty and the
            // check after the call fails as well.
            f.conn().call([&] {
                QSqlQuery q(f.conn().database());
                ASSERT_TRUE(q.exec(QStringLiteral("explain query plan ") + sql));
                // Column 3 of "explain query plan" is the readable detail of a step, such as a
                // search with the name of its index.
                while (q.next())
                    plan += q.value(3).toString() + u'\n';
            });
            // SQLite words an index that holds all the columns needed as "USING COVERING INDEX",
            // which this text would not match; an index with more columns may therefore need
            // another check.
            EXPECT_TRUE(plan.contains(QStringLiteral("USING INDEX")))
                << sql.toStdString() << ": " << plan.toStdString();
        }
    }
}

} // namespace
} // namespace nv::test
