// A row whose original values the database cannot match exactly (finer or
// wider than the driver hands them over) is not reported as changed by
// another user: the message says what is the matter, and the edit stays.
// A row that another user did change still says so.
#include "EditGridServerFixture.h"

using namespace nv;
using namespace nv::test;

namespace {

const QString kConflict = QStringLiteral("该行已被其他用户修改或删除，未能保存。");
const QString kNotFound = QStringLiteral("无法在数据库中准确地找到这一行");

class EditGridUnmatched : public EditGridOnServer {
protected:
    /// Types into the cell and leaves the row; the message shown, empty when it was written.
    QString write(int row, int col, const char *typed)
    {
        seam.messages.clear();
        enter(row, col, typed);
        leaveRow(row);
        return seam.lastText();
    }
    /// The write was refused for the row's own values, not as a conflict, with the edit kept.
    void expectNotFound(const QString &message, const char *column, int row, int col, const char *typed)
    {
        EXPECT_TRUE(message.startsWith(kNotFound)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("“%1”").arg(QLatin1String(column)))) << message.toStdString();
        EXPECT_EQ(grid.gridModel().pendingRow(), row);
        EXPECT_EQ(grid.gridModel().data(at(row, col)).toString().toStdString(), typed);
        grid.gridModel().cancelRow();
    }
};

TEST_P(EditGridUnmatched, ValuesTheDriverCannotHandOverExactlyAreNamed)
{
    if (!pg())
        GTEST_SKIP() << "SQLite's values are all found by their own text or bytes";
    // Infinity (read as 9999-12-31 23:59:59), a year beyond 9999 and years
    // BC (beyond ODBC's dates). Microseconds are found by their text, cast
    // to the column's type.
    const QString keyed =
        makeTable("unm_key", "", "id int primary key, dt timestamp, k int",
                  {"(1, '2024-01-01 10:00:00.123456', 0)", "(2, 'infinity', 0)", "(3, '20000-01-01 00:00:00', 0)",
                   "(4, '-infinity', 0)", "(5, '0044-03-15 00:00:00 BC', 0)", "(6, '2024-01-01 10:00:00.123', 0)"});
    const QStringList cols = {"id", "dt", "k"};
    const QStringList before = dump(keyed, cols, "id");
    bind("select * from " + keyed + " order by id");
    for (int row = 1; row < 5; ++row) {
        SCOPED_TRACE(row + 1);
        expectNotFound(write(row, 1, "2024-05-05 05:05:05"), "dt", row, 1, "2024-05-05 05:05:05");
    }
    EXPECT_TRUE(write(0, 1, "2024-05-05 05:05:05.000001").isEmpty()) << seam.lastText().toStdString();
    // Another column of the same rows is found by the key alone.
    EXPECT_TRUE(write(0, 2, "1").isEmpty()) << seam.lastText().toStdString();
    EXPECT_TRUE(write(3, 2, "4").isEmpty()) << seam.lastText().toStdString();
    // Milliseconds are matched exactly.
    EXPECT_TRUE(write(5, 1, "2024-05-05 05:05:05.5").isEmpty()) << seam.lastText().toStdString();
    QStringList after = before;
    after[0] = QStringLiteral("'1'|'2024-05-05 05:05:05.000001'|'1'");
    after[3].replace(QStringLiteral("'0'"), QStringLiteral("'4'"));
    after[5] = QStringLiteral("'6'|'2024-05-05 05:05:05.5'|'0'");
    EXPECT_EQ(dump(keyed, cols, "id"), after);

    // Without a key every original value locates the row: the one that
    // cannot be matched is named; microseconds are matched, and a row that
    // differs from another only below the millisecond is told apart.
    const QString plain =
        makeTable("unm_plain", "", "id int, dt timestamp, k int",
                  {"(1, '2024-01-01 10:00:00.123456', 0)", "(1, '2024-01-01 10:00:00.123', 0)", "(1, 'infinity', 0)"});
    bind("select * from " + plain + " order by dt");
    EXPECT_TRUE(write(1, 2, "9").isEmpty()) << seam.lastText().toStdString();
    EXPECT_EQ(stored("select k from " + plain + " where dt = '2024-01-01 10:00:00.123456'"), "9");
    EXPECT_EQ(stored("select k from " + plain + " where dt = '2024-01-01 10:00:00.123'"), "0");
    expectNotFound(write(2, 2, "8"), "dt", 2, 2, "8");
    EXPECT_EQ(stored("select k from " + plain + " where dt = 'infinity'"), "0");
}

TEST_P(EditGridUnmatched, ARowAnotherUserChangedOrDeletedIsStillAConflict)
{
    const QString t = makeTable("unm_conflict", "id integer primary key, dt datetime, k int",
                                "id int primary key, dt timestamp, k int",
                                {"(1, '2024-01-01 10:00:00.123456', 0)", "(2, '2024-01-01 10:00:00', 0)"});
    bind("select * from " + t + " order by id");
    conn.execute("update " + t + " set dt = '2024-01-02 10:00:00.123456' where id = 1");
    conn.execute("delete from " + t + " where id = 2");
    EXPECT_TRUE(write(0, 1, "2024-05-05 05:05:05").startsWith(kConflict));
    grid.gridModel().cancelRow();
    EXPECT_TRUE(write(1, 2, "1").startsWith(kConflict));
    EXPECT_EQ(grid.gridModel().pendingRow(), 1);
    grid.gridModel().cancelRow();
    EXPECT_EQ(stored("select count(*) from " + t), "1");
}

TEST_P(EditGridUnmatched, TextThatIsNoUtf8IsFoundByItsBytes)
{
    if (pg())
        GTEST_SKIP() << "PostgreSQL keeps UTF-8 only";
    const QString t = makeTable("unm_bytes", "cName text, k int", "", {"(cast(x'E4B8FF41' as text), 0)"});
    bind("select * from " + t);
    EXPECT_TRUE(write(0, 1, "5").isEmpty()) << seam.lastText().toStdString();
    EXPECT_EQ(stored("select k from " + t + " where cName = cast(x'E4B8FF41' as text)"), "5");
    EXPECT_EQ(stored("select count(*) from " + t), "1");
}

INSTANTIATE_TEST_SUITE_P(Servers, EditGridUnmatched, ::testing::Values(Server::Sqlite, Server::Postgres), serverName);

} // namespace
