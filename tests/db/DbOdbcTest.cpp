// The ODBC backend against the PostgreSQL test server through psqlODBC: the
// same code reaches SQL Server through FreeTDS.
#include "DbTestSupport.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace nv;

namespace {

// Gives each test a connection to the PostgreSQL server and two tables of its own: item has a
// primary key and a column of each type under test, note has no key and holds two identical rows.
// Expected counts in the tests rest on the rows inserted here, so a change to them must be carried
// through the tests.
class DbOdbc : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body, but GoogleTest still calls TearDown, which is why
        // that checks the connection's state first.
        if (nv::test::postgresOdbcString().isEmpty())
            GTEST_SKIP() << "NORVANE_PG_PORT is not set: no PostgreSQL test server";
        conn.open(nv::test::postgresOdbcString());
        // Tests run in parallel on one database: each gets its own tables.
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // In process 4711 the test DetectsAConflictingUpdate gets the suffix
        // detectsaconflictingupdate_4711. PostgreSQL cuts identifiers at 63 bytes, and the process
        // id stands last, so a very long test name would lose the part that keeps parallel runs
        // apart.
        suffix = QStringLiteral("%1_%2")
                     .arg(QString::fromLatin1(info->name()).toLower())
                     .arg(QCoreApplication::applicationPid());
        item = "nv_item_" + suffix;
        note = "nv_note_" + suffix;
        conn.execute("create table " + item +
                     " (id int primary key, name varchar(50), memo text, "
                     "amount numeric(12,2), qty int, small smallint, big bigint, rate float8, made timestamp, "
                     "day date)");
        // Row 1 has an empty memo and row 2 a Null one, so that the two can be told apart. Row 2
        // is Null in everything but id and name.
        conn.execute("insert into " + item +
                     " values "
                     "(1, '北京用友', '', 12.50, 3, 1, 10000000000, 0.25, '2024-01-05 10:30:00', '2024-01-05'),"
                     "(2, '上海商贸', null, null, null, null, null, null, null, null),"
                     "(3, 'O''Brien', '备注', 0.10, 7, 2, 3, 1.5, '2023-12-31 23:59:59', '2023-12-31')");
        conn.execute("create table " + note + " (txt varchar(20), num int)");
        conn.execute("insert into " + note + " values ('a', 1), ('a', 1), ('b', null)");
    }
    void TearDown() override
    {
        if (conn.state() != 1)
            return;
        // A failed drop must not turn a finished test into a failure, so the error is swallowed.
        try {
            conn.execute("drop table if exists " + item);
            conn.execute("drop table if exists " + note);
        } catch (const DbError &) {
        }
    }
    // Counts the rows that meet the condition, in item unless another table is named. It runs a
    // new query with its own ResultSet, so it sees what the database holds and not what the edited
    // result shows.
    int count(const QString &where, const QString &table = {})
    {
        ResultSet rs;
        rs.open("select count(*) from " + (table.isEmpty() ? item : table) + " where " + where, &conn);
        return rs.value(0).toInt();
    }

    Connection conn;
    QString suffix, item, note;
};

TEST_F(DbOdbc, ConnectsAndReadsRowsNullsAndChineseText)
{
    EXPECT_EQ(conn.backend(), Backend::Odbc);
    ResultSet rs;
    rs.open("select * from " + item + " where 1=1 order by id", &conn, ResultMode::Editable);
    ASSERT_EQ(rs.recordCount(), 3);
    ASSERT_EQ(rs.fieldCount(), 10);
    // The column was created as name: fields are found whatever the case.
    EXPECT_EQ(rs.value("NAME").toString(), "北京用友");
    EXPECT_FALSE(rs.value("memo").isNull());
    EXPECT_EQ(rs.value("memo").toString(), "");
    // The scale survives as text: through a double, 12.50 would come back as 12.5.
    EXPECT_EQ(rs.value("amount").toString(), "12.50");
    EXPECT_EQ(rs.value("qty").toInt(), 3);
    // 10000000000 does not fit in 32 bits, so a narrowing on the way would show here.
    EXPECT_EQ(rs.value("big").toLongLong(), 10000000000LL);
    EXPECT_EQ(rs.value("made").toDateTime(), QDateTime(QDate(2024, 1, 5), QTime(10, 30)));
    EXPECT_EQ(rs.value("day").toDate(), QDate(2024, 1, 5));
    rs.moveNext();
    // Starts after id and name, the two columns that row 2 fills.
    for (int i = 2; i < rs.fieldCount(); ++i)
        EXPECT_TRUE(rs.value(i).isNull()) << rs.field(i).name.toStdString();
    rs.moveNext();
    EXPECT_EQ(rs.value("name").toString(), "O'Brien");
    EXPECT_EQ(rs.value("memo").toString(), "备注");
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
}

TEST_F(DbOdbc, ReportsNumericTypeCodes)
{
    ResultSet rs;
    rs.open("select * from " + item, &conn);
    const struct {
        const char *name;
        // Text columns accept the wide or the narrow code; the other types must match one code
        // exactly.
        std::vector<int> codes;
    } cases[] = {
        {"id", {adInteger}},     {"name", {adVarWChar, adVarChar}}, {"memo", {adLongVarWChar, adLongVarChar}},
        {"amount", {adNumeric}}, {"small", {adSmallInt}},           {"big", {adBigInt}},
        {"rate", {adDouble}},    {"made", {adDBTimeStamp}},         {"day", {adDBDate}},
    };
    for (const auto &c : cases) {
        const int i = rs.fieldIndex(c.name);
        ASSERT_GE(i, 0) << c.name;
        EXPECT_TRUE(std::find(c.codes.begin(), c.codes.end(), rs.field(i).type) != c.codes.end())
            << c.name << " has " << rs.field(i).type;
    }
}

TEST_F(DbOdbc, UpdatesARowByItsKey)
{
    ResultSet rs;
    rs.open("select * from " + item + " where 1=1 order by id", &conn, ResultMode::Editable);
    ASSERT_TRUE(rs.isUpdatable()) << rs.notUpdatableReason().toStdString();
    EXPECT_TRUE(rs.field(0).primaryKey);
    rs.moveNext(); // the row of Nulls
    // The quote, semicolon and comment mark must reach the table as plain text. The count below
    // doubles the quote only because it writes the value as a literal.
    rs.setValue("name", "广州'; delete from x; --");
    rs.setValue("qty", "42");
    rs.setValue("amount", "99.95");
    rs.setValue("made", QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6)));
    rs.setValue("memo", "长文本");
    rs.update();
    EXPECT_EQ(count("id = 2 and name = '广州''; delete from x; --' and qty = 42 and amount = 99.95 "
                    "and made = '2025-02-03 04:05:06' and memo = '长文本'"),
              1);
    // Back to Null, located by the values just written.
    rs.setValue("qty", QVariant());
    // Empty text in a numeric column is written as Null, just like the invalid QVariant given for
    // qty.
    rs.setValue("amount", "");
    rs.update();
    EXPECT_EQ(count("id = 2 and qty is null and amount is null"), 1);
    EXPECT_EQ(count("1=1"), 3);
}

TEST_F(DbOdbc, UpdatesATableWithoutKeyByOriginalValues)
{
    ResultSet rs;
    rs.open("select txt, num from " + note + " order by txt", &conn, ResultMode::Editable);
    ASSERT_TRUE(rs.isUpdatable()) << rs.notUpdatableReason().toStdString();
    // Sorted by txt the rows are a, a, b, so index 2 is ('b', Null). The update has to find it
    // although its num is Null, which an equals comparison never matches.
    rs.move(2);
    rs.setValue("num", 8);
    rs.update();
    EXPECT_EQ(count("txt = 'b' and num = 8", note), 1);
    rs.moveFirst();
    rs.setValue("num", 2);
    EXPECT_THROW(rs.update(), DbError); // two identical rows: undone
    // Both rows still hold 1, so the refused update left no half-done change behind.
    EXPECT_EQ(count("txt = 'a' and num = 1", note), 2);
}

TEST_F(DbOdbc, DetectsAConflictingUpdate)
{
    ResultSet rs;
    rs.open("select * from " + item + " order by id", &conn, ResultMode::Editable);
    Connection other;
    other.open(nv::test::postgresOdbcString());
    // The change comes after rs has read its rows, so rs still holds the old name as the original
    // value. The key id = 1 would still find the row; the refusal below therefore needs more than
    // the key to be compared.
    EXPECT_EQ(other.execute("update " + item + " set name = '别人' where id = 1"), 1);
    rs.setValue("name", "我的");
    try {
        rs.update();
        FAIL() << "overwrote another user's change";
    } catch (const DbError &e) {
        EXPECT_EQ(e.description(), "该行已被其他用户修改或删除，未能保存。");
    }
    // The refused edit stays in the result, so the user's text is not lost, while the database
    // keeps the other user's.
    EXPECT_TRUE(rs.hasPendingChanges());
    EXPECT_EQ(rs.value("name").toString(), "我的");
    EXPECT_EQ(count("id = 1 and name = '别人'"), 1);
}

TEST_F(DbOdbc, ErrorsCarryTheDriverDescriptionAndState)
{
    ResultSet rs;
    try {
        rs.open("select * from nv_no_such_table", &conn);
        FAIL();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().contains("nv_no_such_table")) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains("does not exist")) << e.description().toStdString();
        // 42P01 is PostgreSQL's state for an undefined table.
        EXPECT_TRUE(e.sqlState().contains("42P01"))
            << e.sqlState().toStdString() << " / " << e.description().toStdString();
    }
    Connection bad;
    QString s = nv::test::postgresOdbcString();
    // Only the database name changes, so the server is reached and the refusal is its own, naming
    // the database.
    s.replace("Database=" + nv::test::postgresDatabase(), "Database=nv_missing_db");
    try {
        bad.open(s);
        FAIL();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().contains("nv_missing_db")) << e.description().toStdString();
    }
}

TEST_F(DbOdbc, NonRowStatementRunsOnce)
{
    ResultSet rs;
    // Opening a result on an insert must run it exactly once; a second run, say to learn the
    // columns, would make the count below 2.
    rs.open("insert into " + note + " values ('z', 26)", &conn);
    // The result counts as open although it has no fields and no rows.
    EXPECT_EQ(rs.state(), 1);
    EXPECT_EQ(rs.fieldCount(), 0);
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.rowsAffected(), 1);
    EXPECT_EQ(count("txt = 'z'", note), 1);
    EXPECT_EQ(conn.execute("update " + note + " set num = 0 where txt = 'a'"), 2);
}

TEST_F(DbOdbc, JoinsAndComputedColumnsAreNotUpdatable)
{
    // A join, a computed column, an aggregate and a distinct: in none of them is a row simply one
    // row of one table with its own columns.
    for (const QString &sql :
         {"select i.id, n.txt from " + item + " i, " + note + " n", "select id, qty * 2 from " + item,
          "select count(*) from " + item, "select distinct txt from " + note}) {
        ResultSet rs;
        rs.open(sql, &conn, ResultMode::Editable);
        EXPECT_FALSE(rs.isUpdatable()) << sql.toStdString();
        EXPECT_FALSE(rs.notUpdatableReason().isEmpty());
    }
    ResultSet named;
    // An alias does not stop editing: a value set through q must be written to the column qty. The
    // result stands on its first row after opening, hence id = 1 below.
    named.open("select NAME, Qty as q from " + item + " order by id", &conn, ResultMode::Editable);
    ASSERT_TRUE(named.isUpdatable()) << named.notUpdatableReason().toStdString();
    named.setValue("q", 5);
    named.update();
    EXPECT_EQ(count("id = 1 and qty = 5"), 1);
}

} // namespace
