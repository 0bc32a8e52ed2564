// The program's own statements run as exactly one statement: a text that
// holds more (a table name, field name or condition that carried a ";" or a
// statement of its own) is refused before anything is sent. Only the user's
// script runs as typed.
#include "DbTestSupport.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DbTypes.h"
#include "db/ResultSet.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nv;

namespace {

TEST(OneStatement, TextsOfOneStatementAndOfMore)
{
    // anyOnly: SQLite's own reading sees one statement, another back end's more.
    const struct {
        const char *sql;
        const char *second; // where the second statement begins; null: one statement
        bool anyOnly = false;
    } cases[] = {
        // One statement, whatever its literals, names and comments hold.
        {"select * from Accinformation where 1=1 ", nullptr},
        {"select * from T where 1=1  And (cName='a;b') And (cMemo Like '%; delete from T')", nullptr},
        {"select * from T where c = 'it''s; fine' -- ; delete from T", nullptr},
        {"select * from \"c;d\" where 1=1 /* ; delete from T */", nullptr},
        {"select * from [a;b] where `e;f` = 1", "b] where",
         true}, // brackets and back quotes name nothing in PostgreSQL
        {"select 1;", nullptr},
        {"select 1; -- done", nullptr},
        {"Delete * from [数据表分类]", nullptr},
        {"update [数据库表文档] set [表中文名] = ?, [类型] = ? where rowid = (select rowid from [数据库表文档] where "
         "[表名] = ? limit 1)",
         nullptr},
        {"UPDATE \"T\" SET \"a\" = ? WHERE \"id\" = ? AND \"b\" IS NULL", nullptr},
        {"INSERT INTO T DEFAULT VALUES", nullptr},
        {"insert into T (a) select b from U", nullptr},
        {"select * from T where 1=1 union all select * from U", nullptr},
        {"select a from T where x in (select y from U) order by a", nullptr},
        {"select * from T order by a offset 0 rows fetch next 5 rows only", nullptr},
        {"drop table if exists T", nullptr},
        {"create table T (id int primary key, p int references P on delete cascade on update cascade)", nullptr},
        {"select * from T with (nolock) where cType = N'E' and d > {d '2024-01-01'}", nullptr},
        {"select * from T where x = 1e5 and y = 0x1F", nullptr},
        {"select * from T where a = '$$'; ", nullptr},
        // More than one.
        {"select * from Accinformation; delete from cols; -- where 1=1 ", "delete from cols"},
        {"select * from T where 1=1  And (cCode; delete from cols; --='5')", "delete from cols"},
        {"select * from [a]; drop table b", "drop table b"},
        {"select 1;select 2", "select 2"},
        // SQL Server runs a batch's statements without a ";" between them.
        {"select * from T delete from cols where 1=1 ", "delete from cols"},
        {"select * from T where 1=1  And (x) delete from cols --='5')", "delete from cols"},
        {"select * from T where 1=1delete from cols", "delete from cols"},
        {"select * from T where (a=1) select * from cols", "select * from cols"},
        {"update T set a = 1 where id = 1 set nocount on", "set nocount on"},
        {"select 1 exec sp_who", "exec sp_who"},
        {"select 1 waitfor delay '0:0:5'", "waitfor delay"},
        {"select 1 if 1=1 drop table x", "if 1=1"},
        {"select * from T truncate table T", "truncate table"},
        {"select * from T where 1=1 disable trigger all on T", "disable trigger"},
        {"select * from T where 1=1 {call sp_x}", "{call sp_x}"},
        // Read as each back end reads its quotes and comments.
        {"select 1 /* /* */ ' */ ; delete from x; -- '", "delete from x", true}, // nested comments
        {"select $$ ' $$ ; delete from x; -- '", "delete from x", true},         // a dollar quote
        {"select E'\\'' ; delete from x; -- '", "delete from x", true},          // E'' with a backslash
        {"select [x' ] ; delete from x; -- ']", "delete from x"},                // a bracket or a quote
        {"select `x' ` ; delete from x; -- '`", "delete from x"},                // a back quote or a quote
    };
    for (const auto &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(secondStatementAt(sql, StatementReader::Sqlite) < 0, !c.second || c.anyOnly) << c.sql;
        const qsizetype at = secondStatementAt(sql);
        if (!c.second) {
            EXPECT_EQ(at, -1) << c.sql;
            EXPECT_NO_THROW(Connection::requireOneStatement(sql)) << c.sql;
            continue;
        }
        ASSERT_GE(at, 0) << c.sql;
        EXPECT_TRUE(sql.mid(at).startsWith(QString::fromUtf8(c.second)))
            << c.sql << " at " << sql.mid(at).toStdString();
        try {
            Connection::requireOneStatement(sql);
            ADD_FAILURE() << "not refused: " << c.sql;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("不止一条语句"))) << e.description().toStdString();
        }
    }
}

enum class Server { Sqlite, Postgres };

class OneStatementOnServer : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        if (GetParam() == Server::Postgres) {
            if (test::postgresOdbcString().isEmpty())
                GTEST_SKIP() << "NORVANE_PG_PORT is not set: no PostgreSQL test server";
            conn.open(test::postgresOdbcString());
            suffix =
                QStringLiteral("_%1_%2")
                    .arg(qHash(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())), 0,
                         16)
                    .arg(QCoreApplication::applicationPid());
        } else {
            ASSERT_TRUE(dir.isValid());
            test::makeSqliteFile(dir.filePath("acc.sqlite"), {});
            conn.open(test::embeddedString(dir.path(), "acc"));
        }
        acc = "Accinformation" + suffix;
        cols = "cols" + suffix;
        log = "nvlog" + suffix;
        conn.execute("create table " + acc + " (cName varchar(20), cCode varchar(20))");
        conn.execute("insert into " + acc + " values ('账套', '001')");
        conn.execute("create table " + cols + " (n int)");
        conn.execute("insert into " + cols + " values (1)");
        conn.execute("create table " + log + " (n int)");
    }
    void TearDown() override
    {
        if (GetParam() != Server::Postgres || conn.state() != 1)
            return;
        for (const QString &t : {acc, cols, log}) {
            try {
                conn.execute("drop table if exists " + t);
            } catch (const DbError &) {
            }
        }
    }
    QString count(const QString &table)
    {
        ResultSet rs;
        rs.open("select count(*) from " + table, &conn);
        return rs.textAt(0, 0);
    }
    /// Runs a text as the program runs the statements it builds: refused or run.
    QString refusal(const QString &sql)
    {
        try {
            ResultSet rs;
            rs.open(sql, &conn, ResultMode::Editable);
        } catch (const DbError &e) {
            return e.description();
        }
        return {};
    }

    QTemporaryDir dir;
    Connection conn;
    QString suffix, acc, cols, log;
};

TEST_P(OneStatementOnServer, TheProgramsOwnStatementsRunAsOneOrNotAtAll)
{
    // A dictionary table name chosen in the picker, a field name in a filter,
    // and a statement that would change data before the second one.
    const QString texts[] = {
        "select * from " + acc + "; delete from " + cols + "; -- where 1=1 ",
        "select * from " + acc + " where 1=1  And (cName; delete from " + cols + "; --='x')",
        "insert into " + log + " values (1); delete from " + cols,
        "select * from " + acc + " delete from " + cols + " where 1=1 ",
    };
    for (const QString &sql : texts) {
        const QString why = refusal(sql);
        EXPECT_TRUE(why.contains(QStringLiteral("不止一条语句"))) << sql.toStdString() << ": " << why.toStdString();
        EXPECT_THROW(conn.execute(sql), DbError) << sql.toStdString();
    }
    EXPECT_EQ(count(cols), "1");
    EXPECT_EQ(count(log), "0"); // nothing ran, not even the statement before the second one
    // The table itself still loads.
    EXPECT_TRUE(refusal("select * from " + acc + " where 1=1  And (cName='x; y')").isEmpty());
}

TEST_P(OneStatementOnServer, TheUsersScriptRunsAsTyped)
{
    ResultSet rs;
    rs.openScript("insert into " + log + " values (1); insert into " + log + " values (2); select count(*) from " + log,
                  &conn);
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.textAt(0, 0), "2");
    EXPECT_EQ(count(log), "2"); // each statement once
}

INSTANTIATE_TEST_SUITE_P(Servers, OneStatementOnServer, ::testing::Values(Server::Sqlite, Server::Postgres),
                         [](const auto &info) { return info.param == Server::Sqlite ? "Sqlite" : "Postgres"; });

} // namespace
