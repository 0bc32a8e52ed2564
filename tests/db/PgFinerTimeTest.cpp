// Dates and times finer than milliseconds on PostgreSQL through ODBC, whose
// driver binds milliseconds at most: a timestamp is found and written by its
// text cast to the column's type, so rows that differ only below the
// millisecond are told apart; where no such cast is made (timestamptz) the
// row is refused with why and never written in another row's place, and a
// finer value typed is refused rather than cut.
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace nv;

namespace {

class PgFinerTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::postgresOdbcString().isEmpty())
            GTEST_SKIP() << "NORVANE_PG_PORT is not set: no PostgreSQL test server";
        conn.open(test::postgresOdbcString());
        table =
            QStringLiteral("finer_%1_%2")
                .arg(QCoreApplication::applicationPid())
                .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower());
        conn.execute("drop table if exists " + table);
    }
    void TearDown() override
    {
        if (conn.state() == 1)
            conn.execute("drop table if exists " + table);
    }
    QString text(const QString &sql)
    {
        ResultSet r;
        r.open(sql, &conn);
        return r.recordCount() ? r.textAt(0, 0) : QStringLiteral("<none>");
    }
    void open(ResultSet &rs)
    {
        rs.open("select * from " + table + " order by c", &conn, ResultMode::Editable);
        ASSERT_TRUE(rs.isUpdatable()) << rs.notUpdatableReason().toStdString();
    }

    Connection conn;
    QString table;
};

TEST_F(PgFinerTime, RowsThatDifferBelowTheMillisecondAreToldApart)
{
    conn.execute("create table " + table + " (d timestamp(6), c varchar(10))");
    conn.execute("insert into " + table +
                 " values ('2024-03-01 10:00:00.123456', 'a'), ('2024-03-01 10:00:00.123', 'b')");
    ResultSet rs;
    open(rs);
    EXPECT_EQ(rs.textAt(0, 0), "2024-03-01 10:00:00.123456");
    for (const auto &[row, typed] : {std::pair{0, "p"}, {1, "q"}, {0, "r"}}) {
        rs.move(row);
        rs.setValue(1, QString::fromLatin1(typed));
        ASSERT_NO_THROW(rs.update()) << row;
    }
    EXPECT_EQ(text("select c from " + table + " where d = '2024-03-01 10:00:00.123456'"), "r");
    EXPECT_EQ(text("select c from " + table + " where d = '2024-03-01 10:00:00.123'"), "q");
    // A finer value typed is written with every digit, and found by it next time.
    rs.move(1);
    rs.setValue(0, QStringLiteral("2024-03-01 10:00:00.000001"));
    ASSERT_NO_THROW(rs.update());
    rs.setValue(1, QStringLiteral("s"));
    ASSERT_NO_THROW(rs.update());
    EXPECT_EQ(text("select c from " + table + " where d = '2024-03-01 10:00:00.000001'"), "s");
    EXPECT_EQ(text("select count(*) from " + table), "2");
}

TEST_F(PgFinerTime, TimesOfDayKeepTheirMicroseconds)
{
    conn.execute("create table " + table + " (t time(6), c varchar(10))");
    conn.execute("insert into " + table + " values ('10:00:00.000001', 'a'), ('10:00:00', 'b')");
    ResultSet rs;
    open(rs);
    EXPECT_EQ(rs.textAt(0, 0), "10:00:00.000001");
    EXPECT_EQ(rs.textAt(1, 0), "10:00:00");
    rs.moveFirst();
    rs.setValue(1, QStringLiteral("p"));
    ASSERT_NO_THROW(rs.update());
    EXPECT_EQ(text("select c from " + table + " where t = '10:00:00.000001'"), "p");
    EXPECT_EQ(text("select c from " + table + " where t = '10:00:00'"), "b");
    rs.setValue(0, QStringLiteral("23:59:59.999999"));
    ASSERT_NO_THROW(rs.update());
    EXPECT_EQ(text("select c from " + table + " where t = '23:59:59.999999'"), "p");
}

TEST_F(PgFinerTime, ARowFoundByAFinerTimeWithoutACastIsRefusedWithWhy)
{
    conn.execute("create table " + table + " (d timestamptz, c varchar(10))");
    conn.execute("insert into " + table +
                 " values ('2024-03-01 10:00:00.123456', 'a'), ('2024-03-01 10:00:00.123', 'b')");
    ResultSet rs;
    open(rs);
    rs.moveFirst();
    rs.setValue(1, QStringLiteral("x"));
    try {
        rs.update();
        ADD_FAILURE() << "written";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("比毫秒更精细"))) << e.description().toStdString();
    }
    EXPECT_TRUE(rs.hasPendingChanges());
    rs.cancelUpdate();
    EXPECT_EQ(text("select c from " + table + " where d = '2024-03-01 10:00:00.123'"), "b");
    EXPECT_EQ(text("select c from " + table + " where d = '2024-03-01 10:00:00.123456'"), "a");

    // The row of whole milliseconds is written; a finer value typed is refused, not cut.
    rs.move(1);
    rs.setValue(1, QStringLiteral("y"));
    ASSERT_NO_THROW(rs.update());
    EXPECT_EQ(text("select c from " + table + " where d = '2024-03-01 10:00:00.123'"), "y");
    rs.setValue(0, QStringLiteral("2024-03-01 10:00:00.000001"));
    try {
        rs.update();
        ADD_FAILURE() << "written";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("不把它截短后写入"))) << e.description().toStdString();
    }
    rs.cancelUpdate();
    EXPECT_EQ(text("select count(*) from " + table + " where d = '2024-03-01 10:00:00.123'"), "1");
}

} // namespace
