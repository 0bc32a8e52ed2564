// The ODBC reader against PostgreSQL through psqlODBC: every cell holds the
// same text that Qt's own ODBC driver gives for the value, across the block
// fetch, values longer than the reported column size, long text read in
// pieces, Nulls, and a read stopped part way.
#include "DbTestSupport.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DbTypes.h"
#include "db/LoadProgress.h"
#include "db/ResultSet.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace nv;

namespace {

// Compares the program's ODBC reader with Qt's on a PostgreSQL server, using a table of its own
// for each test. expectSameAsQt reads a query through ResultSet, then hands the result to
// compareWithQt, which runs the same query through QSqlQuery and checks names, Nulls and texts
// cell by cell. Other tests cover a read stopped part way and scripts of several statements. SetUp
// must have opened the connection first; without a server the tests are skipped.
class OdbcFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (nv::test::postgresOdbcString().isEmpty())
            GTEST_SKIP() << "NORVANE_PG_PORT is not set: no PostgreSQL test server";
        conn.open(nv::test::postgresOdbcString());
        // The counter keeps tables apart within one run, and the process id keeps apart runs that
        // share a server.
        static int n = 0;
        table = QStringLiteral("nv_fetch_%1_%2").arg(++n).arg(QCoreApplication::applicationPid());
    }
    void TearDown() override
    {
        // TearDown also runs after a skip in SetUp, when the connection was not opened and there
        // is nothing to drop.
        if (conn.state() == 1) {
            try {
                conn.execute("drop table if exists " + table);
            } catch (const DbError &) {
            }
        }
    }

    // Reads sql through Qt's driver and through ResultSet and compares every cell.
    void expectSameAsQt(const QString &sql, qint64 expectedRows)
    {
        ResultSet rs;
        rs.open(sql, &conn);
        ASSERT_EQ(rs.recordCount(), expectedRows);
        // compareWithQt uses the QSqlDatabase directly, and Qt ties that to the thread that
        // created it, so the comparison goes through conn.call.
        conn.call([&] { compareWithQt(rs, sql, expectedRows); });
    }

    void compareWithQt(const ResultSet &rs, const QString &sql, qint64 expectedRows)
    {
        QSqlQuery q(conn.database());
        q.setForwardOnly(true);
        // Keeps numerics as text. As a double, 1234567890123456789012345.6789 would lose its last
        // digits and the comparison would fail on Qt's side.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        ASSERT_TRUE(q.exec(sql));
        const int n = q.record().count();
        ASSERT_EQ(rs.fieldCount(), n);
        for (int c = 0; c < n; ++c) {
            EXPECT_EQ(rs.field(c).name, q.record().fieldName(c));
        }
        const auto cells = rs.cells();
        qint64 row = 0;
        while (q.next()) {
            // Stops before a row beyond the expected ones is looked up in cells; too few rows are
            // caught by the count after the loop.
            ASSERT_LT(row, expectedRows);
            for (int c = 0; c < n; ++c) {
                const QVariant v = q.value(c);
                // Compared before the text, since a Null and an empty string must stay distinct.
                ASSERT_EQ(cells->isNull(row, c), v.isNull()) << "row " << row << " column " << c;
                if (!v.isNull()) {
                    ASSERT_EQ(cells->utf8(row, c), cellText(v))
                        << "row " << row << " column " << q.record().fieldName(c).toStdString();
                }
            }
            ++row;
        }
        EXPECT_EQ(row, expectedRows);
    }

    Connection conn;
    QString table;
};

TEST_F(OdbcFetch, EveryKindOfValueReadsAsQtGivesIt)
{
    const QString longText = QString(3000, u'长') + QStringLiteral("end");
    const QString emoji = QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀"); // ten characters, twenty UTF-16 units
    conn.execute("create table " + table +
                 " (id int primary key, i2 smallint, i8 bigint, flag boolean, "
                 "n numeric(12,3), nn numeric, f4 real, f8 float8, d date, t time, ts timestamp, "
                 "tz timestamptz, vc varchar(10), vcn varchar, ch char(5), tx text, by bytea, u uuid)");
    // Row 1 holds extremes such as the largest bigint, row 2 is Null but for its key, and row 3
    // has empty strings and the earliest date. PostgreSQL pads char(5), so 'ab' comes back with
    // three blanks.
    conn.execute(
        "insert into " + table +
        " values "
        "(1, -32768, 9223372036854775807, true, 123456789.125, 1234567890123456789012345.6789, 1.5, "
        "0.1, '2024-02-29', '23:59:58', '2024-01-05 10:30:00.123', '2024-01-05 10:30:00+00', '北京用友', '" +
        longText +
        "', "
        "'ab', 'x', '\\x00ff10', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'),"
        "(2, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null),"
        "(3, 0, -1, false, -0.001, 0, -3.25e-10, 1e300, '0001-01-01', '00:00:00', '1999-12-31 23:59:59', "
        "null, '" +
        emoji + "', '', '', '', '', null)");
    expectSameAsQt("select * from " + table + " order by id", 3);
    ResultSet rs;
    rs.open("select vcn, vc from " + table + " order by id", &conn);
    EXPECT_EQ(rs.textAt(0, 0), longText); // longer than the size the driver reports
    EXPECT_EQ(rs.textAt(2, 1), emoji);
}

TEST_F(OdbcFetch, ManyRowsAcrossBlocksAndLongTextInPieces)
{
    conn.execute("create table " + table + " (id int primary key, name varchar(20), memo text, amount numeric(10,2))");
    // Every third memo is Null, and the others have i % 50 characters: row 50 gets an empty
    // string, row 49 gets 49 characters.
    conn.execute("insert into " + table +
                 " select i, '名称' || i, case when i % 3 = 0 then null else repeat('备', i % 50) end, "
                 "i * 0.25 from generate_series(1, 3000) i");
    expectSameAsQt("select id, name, amount from " + table + " order by id", 3000); // bound blocks
    expectSameAsQt("select * from " + table + " order by id", 3000);                // a text column: cell by cell
    // A text far longer than one piece, with pairs of UTF-16 units on the piece boundaries.
    QString huge;
    // Seven characters take 1 + 6 * 2 = 13 UTF-16 units. The odd number shifts the pairs from
    // group to group, so a piece boundary at an even or an odd place can split one.
    for (int i = 0; i < 40000; ++i)
        huge += QString::fromUtf8(i % 7 ? "😀" : "字");
    conn.execute("update " + table + " set memo = '" + huge + "' where id = 2");
    ResultSet rs;
    rs.open("select memo from " + table + " where id = 2", &conn);
    EXPECT_EQ(rs.textAt(0, 0), huge);
}

TEST_F(OdbcFetch, AStoppedReadKeepsTheRowsReadAndTheConnectionWorksOn)
{
    conn.execute("create table " + table + " (id int primary key, name varchar(20))");
    conn.execute("insert into " + table + " select i, 'n' || i from generate_series(1, 5000) i");
    struct Stop : LoadProgress {
        // Returning false ends the read: 1400 goes on, 1500 stops. As 1500 is a multiple of the
        // interval of 100, exactly 1500 rows are expected.
        bool rowsFetched(qint64 rows) override { return rows < 1500; }
        qint64 interval() const override { return 100; }
    } stop;
    ResultSet rs;
    // The result set is given a bare pointer, so stop is declared before rs and outlives it.
    rs.setProgress(&stop);
    rs.open("select * from " + table + " order by id", &conn, ResultMode::Editable);
    EXPECT_TRUE(rs.isPartial());
    ASSERT_EQ(rs.recordCount(), 1500);
    EXPECT_EQ(rs.textAt(1499, 1), "n1500");
    EXPECT_TRUE(rs.isUpdatable()) << rs.notUpdatableReason().toStdString();
    rs.setProgress(nullptr);
    rs.open("select count(*) from " + table, &conn);
    EXPECT_FALSE(rs.isPartial());
    EXPECT_EQ(rs.value(0).toInt(), 5000);
}

TEST_F(OdbcFetch, ATextOfStatementsGivesTheRowsOfItsSelect)
{
    conn.execute("create table " + table + " (id int, name varchar(20))");
    ResultSet rs;
    rs.openScript("insert into " + table + " values (1, 'a'); insert into " + table +
                      " values (2, 'b'); select * from " + table + " order by id",
                  &conn);
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.textAt(1, 1), "b");
    rs.openScript("update " + table + " set name = 'c'; delete from " + table + " where id = 1", &conn);
    EXPECT_EQ(rs.fieldCount(), 0);
    // The sum over the script: two rows updated and one deleted.
    EXPECT_EQ(rs.rowsAffected(), 3);
    try {
        // The first select succeeds, so the error of the second must still reach the caller
        // instead of being hidden by the rows already found.
        rs.openScript("select * from " + table + "; select nope from " + table, &conn);
        FAIL() << "a failing statement after the select was not reported";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().contains("nope")) << e.description().toStdString();
        EXPECT_FALSE(e.sqlState().isEmpty());
    }
}

} // namespace
