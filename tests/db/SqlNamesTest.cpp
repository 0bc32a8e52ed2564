// Names and literals the program writes itself: delimited per back end so
// that any legal name stands for itself; regular names as they stand.
#include "db/SqlNames.h"
#include "DbTestSupport.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nv;

namespace {

TEST(SqlNames, DelimitedPerDialectWithTheClosingCharacterDoubled)
{
    // Only the closing delimiter is doubled. For T-SQL x[1] becomes x[1]] and then, inside its
    // brackets, [x[1]]]; the opening bracket stays single. With double quotes the two ends are the
    // same character, so a quote is doubled wherever it stands, while brackets are left alone.
    const struct {
        SqlDialect dialect;
        const char *name, *quoted;
    } cases[] = {
        {SqlDialect::TSql, "Order Details", "[Order Details]"},
        {SqlDialect::TSql, "x[1]", "[x[1]]]"},
        {SqlDialect::TSql, "[br]", "[[br]]]"},
        {SqlDialect::TSql, "a.b", "[a.b]"},
        {SqlDialect::TSql, "\"lead", "[\"lead]"},
        {SqlDialect::Sqlite, "\"lead", "\"\"\"lead\""},
        {SqlDialect::Sqlite, "trail\"", "\"trail\"\"\""},
        {SqlDialect::Sqlite, "[br]", "\"[br]\""},
        {SqlDialect::Postgres, "a.b", "\"a.b\""},
        {SqlDialect::Ansi, "x y", "\"x y\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quoteIdentifier(c.dialect, QString::fromUtf8(c.name)), QString::fromUtf8(c.quoted)) << c.name;
}

// Each name goes through both functions: sqlIdentifier takes it as one single name, whereas
// sqlTableName also accepts a qualified or already delimited one.
TEST(SqlNames, RegularNamesGoOutAsTheyStand)
{
    // dbo.Item shows the difference: as an identifier the dot belongs to the name and the whole is
    // delimited, as a table it goes out unchanged. A dot with nothing before or after it (a. and
    // .a) or a bracket left open ([a) does not count as such a form, so the table name is
    // delimited whole too. Reserved words are delimited in any case of letters, and $ is regular
    // for T-SQL but not for SQLite.
    const struct {
        SqlDialect dialect;
        const char *name, *identifier, *table;
    } cases[] = {
        {SqlDialect::TSql, "cCusCode", "cCusCode", "cCusCode"},
        {SqlDialect::TSql, "客户编码", "客户编码", "客户编码"},
        {SqlDialect::TSql, "_x1$#@", "_x1$#@", "_x1$#@"},
        {SqlDialect::Sqlite, "cCusCode", "cCusCode", "cCusCode"},
        {SqlDialect::Sqlite, "a$b", "\"a$b\"", "\"a$b\""},
        {SqlDialect::TSql, "dbo.Item", "[dbo.Item]", "dbo.Item"},
        {SqlDialect::TSql, "UFSystem..UA_Account", "[UFSystem..UA_Account]", "UFSystem..UA_Account"},
        {SqlDialect::TSql, "dbo.[Order Details]", "[dbo.[Order Details]]]", "dbo.[Order Details]"},
        {SqlDialect::TSql, "[Order Details]", "[[Order Details]]]", "[Order Details]"},
        {SqlDialect::TSql, "Order Details", "[Order Details]", "[Order Details]"},
        {SqlDialect::TSql, "Order", "[Order]", "[Order]"},
        {SqlDialect::TSql, "order", "[order]", "[order]"},
        {SqlDialect::Sqlite, "Group", "\"Group\"", "\"Group\""},
        {SqlDialect::Postgres, "user", "\"user\"", "\"user\""},
        {SqlDialect::TSql, "1abc", "[1abc]", "[1abc]"},
        {SqlDialect::TSql, "a.", "[a.]", "[a.]"},
        {SqlDialect::TSql, ".a", "[.a]", "[.a]"},
        {SqlDialect::TSql, "[a", "[[a]", "[[a]"},
        {SqlDialect::TSql, " Item ", "[ Item ]", " Item "},
        {SqlDialect::TSql, "", "[]", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sqlIdentifier(c.dialect, QString::fromUtf8(c.name)), QString::fromUtf8(c.identifier)) << c.name;
        // The table name has its own expected column because it differs from the identifier for
        // qualified, bracketed, blank-padded and empty names.
        EXPECT_EQ(sqlTableName(c.dialect, QString::fromUtf8(c.name)), QString::fromUtf8(c.table)) << c.name;
    }
}

TEST(SqlNames, DateLiteralsForTSqlReadTheSameUnderEveryLanguage)
{
    // SQL Server can read 2024-01-05 as 1 May for a datetime when the session's language puts the
    // day first; the form without hyphens has one reading only.
    EXPECT_EQ(sqlDateText(SqlDialect::TSql, "2024-01-05"), "20240105");
    EXPECT_EQ(sqlDateText(SqlDialect::Sqlite, "2024-01-05"), "2024-01-05");
    EXPECT_EQ(sqlDateText(SqlDialect::Postgres, "2024-01-05"), "2024-01-05");
    EXPECT_EQ(sqlDateText(SqlDialect::TSql, "2024-13-05"), "2024-13-05"); // not a date: as typed
    // Only a bare date is rewritten; text with a time after it goes out as typed.
    EXPECT_EQ(sqlDateText(SqlDialect::TSql, "2024-01-05 10:30"), "2024-01-05 10:30");
}

// Columns named x[1], [br], "lead and trail" are edited on SQLite.
TEST(SqlNamesSqlite, ColumnsWithDelimitersInTheirNamesAreWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The quotes are doubled once for SQL and escaped again for C++: the column written here as
    // \"\"\"lead\" is named "lead, with one quote at its start.
    test::makeSqliteFile(dir.filePath("acc.sqlite"),
                         {"create table \"odd table\" (id int primary key, \"x[1]\" int, \"[br]\" text, "
                          "\"\"\"lead\" int, \"trail\"\"\" int, \"group\" int)",
                          "insert into \"odd table\" values (1, 1, 'a', 2, 3, 4)",
                          "create table \"no key\" (\"x[1]\" int, \"[br]\" text)",
                          "insert into \"no key\" values (1, 'a')"});
    Connection conn;
    conn.open(test::embeddedString(dir.path(), "acc"));
    EXPECT_EQ(conn.dialect(), SqlDialect::Sqlite);
    ResultSet rs;
    // The blank makes sqlTableName delimit the name; without that the statement would not parse.
    rs.open("select * from " + sqlTableName(conn.dialect(), "odd table"), &conn, ResultMode::Editable);
    ASSERT_TRUE(rs.isUpdatable()) << rs.notUpdatableReason().toStdString();
    // The columns are addressed by their bare names, without delimiters; update() has to add those
    // when it writes the statement. No move is needed first, as the first row is current after
    // open.
    rs.setValue("x[1]", 10);
    rs.setValue("[br]", "b");
    rs.setValue("\"lead", 20);
    rs.setValue("trail\"", 30);
    rs.setValue("group", 40);
    // All five columns are written by this one update, so a single name delimited wrongly makes it
    // fail.
    ASSERT_NO_THROW(rs.update());
    ResultSet check;
    // The values are joined in column order, 10, b, 20, 30 and 40, so one comparison covers every
    // edited column and also shows that none took another's value.
    check.open("select \"x[1]\" || \"[br]\" || \"\"\"lead\" || \"trail\"\"\" || \"group\" from \"odd table\"", &conn);
    EXPECT_EQ(check.textAt(0, 0), "10b203040");

    // This table has no primary key, so the row must be found without one, and the oddly named
    // columns may be needed for that as well as for the new value.
    rs.open("select * from \"no key\"", &conn, ResultMode::Editable);
    rs.setValue("[br]", "c");
    ASSERT_NO_THROW(rs.update());
    check.open("select \"x[1]\" || \"[br]\" from \"no key\"", &conn);
    // The 1 is the untouched x[1]; only [br] changed, from a to c.
    EXPECT_EQ(check.textAt(0, 0), "1c");
}

// A column named a.b is edited through ODBC (PostgreSQL through psqlODBC).
TEST(SqlNamesOdbc, AColumnWithADotInItsNameIsWritten)
{
    if (test::postgresOdbcString().isEmpty())
        GTEST_SKIP() << "NORVANE_PG_PORT is not set: no PostgreSQL test server";
    Connection conn;
    conn.open(test::postgresOdbcString());
    EXPECT_EQ(conn.dialect(), SqlDialect::Postgres);
    // The process id keeps test programs that run at the same time on one server from using the
    // same table. The blanks mean the name must be delimited wherever it is used, hence t.
    const QString table = QStringLiteral("nv names %1").arg(QCoreApplication::applicationPid());
    const QString t = quoteIdentifier(conn.dialect(), table);
    // Undelimited, a.b would be read as column b of a table a, and Mixed Case would break at its
    // blank.
    conn.execute("create table " + t + " (id int primary key, \"a.b\" int, \"x[1]\" text, \"Mixed Case\" int)");
    conn.execute("insert into " + t + " values (1, 1, 'a', 2)");
    ResultSet rs;
    rs.open("select * from " + t, &conn, ResultMode::Editable);
    ASSERT_TRUE(rs.isUpdatable()) << rs.notUpdatableReason().toStdString();
    rs.setValue("a.b", 5);
    rs.setValue("x[1]", "b");
    rs.setValue("Mixed Case", 6);
    // EXPECT and not ASSERT: after a failed update the test goes on, so that it can still reach
    // the drop table at its end.
    EXPECT_NO_THROW(rs.update());
    ResultSet check;
    // 5, b and 6 joined give 5b6 only if each value reached its own column.
    check.open("select \"a.b\" || \"x[1]\" || \"Mixed Case\" from " + t, &conn);
    EXPECT_EQ(check.textAt(0, 0), "5b6");
    conn.execute("drop table " + t);
}

} // namespace
