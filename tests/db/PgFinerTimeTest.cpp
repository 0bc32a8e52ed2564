// A date-time finer than milliseconds on PostgreSQL through ODBC, whose
// driver binds milliseconds at most: the row it locates is refused with
// why, never written in another row's place, and such a value typed is
// refused rather than cut.
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace nv;

namespace {

TEST(PgFinerTime, ARowFoundByAFinerTimeIsRefusedWithWhy)
{
    if (test::postgresOdbcString().isEmpty())
        GTEST_SKIP() << "NORVANE_PG_PORT is not set: no PostgreSQL test server";
    Connection conn;
    conn.open(test::postgresOdbcString());
    const QString table = QStringLiteral("finer_%1").arg(QCoreApplication::applicationPid());
    conn.execute("drop table if exists " + table);
    conn.execute("create table " + table + " (d timestamp(6), c varchar(10))");
    conn.execute("insert into " + table +
                 " values ('2024-03-01 10:00:00.123456', 'a'), ('2024-03-01 10:00:00.123', 'b')");
    auto text = [&](const QString &sql) {
        ResultSet r;
        r.open(sql, &conn, adOpenStatic, adLockReadOnly);
        return r.recordCount() ? r.textAt(0, 0) : QStringLiteral("<none>");
    };
    ResultSet rs;
    rs.setCursorLocation(adUseClient);
    rs.open("select * from " + table + " order by c", &conn, adOpenStatic, adLockOptimistic);
    ASSERT_TRUE(rs.isUpdatable()) << rs.notUpdatableReason().toStdString();
    EXPECT_EQ(rs.textAt(0, 0), "2024-03-01 10:00:00.123456");
    rs.moveFirst();
    rs.setValue(1, QStringLiteral("x"));
    try {
        rs.update();
        ADD_FAILURE() << "written";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("比毫秒更精细"))) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("2024-03-01 10:00:00.123456")))
            << e.description().toStdString();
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
    EXPECT_THROW(rs.update(), DbError);
    rs.cancelUpdate();
    EXPECT_EQ(text("select count(*) from " + table + " where d = '2024-03-01 10:00:00.123'"), "1");
    conn.execute("drop table " + table);
}

} // namespace
