// Scripts from SQL Server's tools are split at their GO lines and run batch
// by batch; a failure after statements that ran says what they changed.
#include "db/ScriptBatches.h"
#include "DbTestSupport.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DbLoad.h"
#include "db/ResultSet.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nv;

namespace {

// Each script goes through splitBatches alone, without a database, and must give the listed pairs
// of batch text and repeat count, in order.
TEST(ScriptBatches, SplitAtLinesThatHoldOnlyGo)
{
    const struct {
        const char *name, *script;
        std::vector<std::pair<const char *, int>> batches;
    } cases[] = {
        {"no GO: the text unchanged", "select 1;\nselect 2\n", {{"select 1;\nselect 2\n", 1}}},
        {"GO in any case", "a\nGO\nb\ngo\nc\nGo", {{"a\n", 1}, {"b\n", 1}, {"c\n", 1}}},
        {"blanks, count and comment", "a\r\n  go 3 -- three times\r\nb\r\n\tGO\t\r\n", {{"a\r\n", 3}, {"b\r\n", 1}}},
        {"empty batches left out", "GO\n\n  \nGO\na\nGO\nGO\n", {{"a\n", 1}}},
        {"GO as part of a line does not split",
         "select 1 go\nselect 'GO'\nGOTO x\ngo2\n",
         {{"select 1 go\nselect 'GO'\nGOTO x\ngo2\n", 1}}},
        {"GO inside a comment or a text spanning lines",
         "/* start\nGO\nend */ a\nselect 'x\nGO\ny'\n[n\nGO\n]\nGO\nb",
         {{"/* start\nGO\nend */ a\nselect 'x\nGO\ny'\n[n\nGO\n]\n", 1}, {"b", 1}}},
        {"a line comment does not hide the next line", "a -- '\nGO\nb", {{"a -- '\n", 1}, {"b", 1}}},
        {"nested block comments", "/* a /* b */ GO\nGO\n*/ c\nGO\nd", {{"/* a /* b */ GO\nGO\n*/ c\n", 1}, {"d", 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ScriptBatch> got = splitBatches(QString::fromUtf8(c.script));
        // The sizes must agree before the loop below indexes got by the expected positions; with
        // fewer batches than expected it would read past the end.
        ASSERT_EQ(size_t(got.size()), c.batches.size());
        for (size_t i = 0; i < c.batches.size(); ++i) {
            EXPECT_EQ(got[qsizetype(i)].sql, QString::fromUtf8(c.batches[i].first)) << i;
            EXPECT_EQ(got[qsizetype(i)].count, c.batches[i].second) << i;
        }
    }
}

// Gives each test a SQLite file of its own with three rows of n = 0, so the sums expected below
// start from 0 and no test sees another's changes.
class SqliteScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        test::makeSqliteFile(dir.filePath("acc.sqlite"), {"create table T (id int primary key, n int)",
                                                          "insert into T values (1, 0), (2, 0), (3, 0)"});
        conn.open(test::embeddedString(dir.path(), "acc"));
    }
    // Reads through a ResultSet of its own, so the one under test keeps its rows and its further
    // results.
    QString sum()
    {
        ResultSet rs;
        rs.open("select sum(n) from T", &conn);
        return rs.textAt(0, 0);
    }
    // Declared before conn and so destroyed after it: the connection object is gone before the
    // directory with its database file is removed.
    QTemporaryDir dir;
    Connection conn;
};

TEST_F(SqliteScripts, BatchesRunInOrderAndTheFirstRowsAreShown)
{
    ResultSet rs;
    // GO 2 runs the first update twice, so the select reads n = 2 in every row. "select 1" is the
    // one further result, and the last batch then makes row 1 12: 12 + 2 + 2 = 16. The rows shown
    // still say 2, as they were read before that batch.
    rs.openScript("update T set n = n + 1\nGO 2\nselect * from T order by id\ngo\nselect 1\nGO\nupdate T set n = n + "
                  "10 where id = 1",
                  &conn, ResultMode::Editable);
    ASSERT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.textAt(0, 1), "2");
    EXPECT_EQ(rs.moreResultCount(), 1);
    EXPECT_TRUE(rs.isUpdatable()) << rs.notUpdatableReason().toStdString();
    EXPECT_EQ(sum(), "16");

    // A script that returns no rows leaves no fields, and the rows affected are added up over its
    // batches: 3 + 1 = 4.
    rs.openScript("update T set n = 0\nGO\nupdate T set n = 1 where id = 2", &conn);
    EXPECT_EQ(rs.fieldCount(), 0);
    EXPECT_EQ(rs.rowsAffected(), 4);
}

TEST_F(SqliteScripts, EveryResultOfAScriptIsKeptInItsOwnStore)
{
    // Two results in one batch and a third in the next; a statement without
    // rows between them gives none.
    ResultSet rs;
    // The first select runs before the update beside it, so its n is 0 although the table holds 1
    // afterwards. The update adds no entry to the further results, which are the count (3) and the
    // row of the second batch.
    rs.openScript("select id, n from T where id = 1; update T set n = n + 1 where id = 1; "
                  "select count(*) as c from T\nGO\nselect 'x' as a, null as b, 2.5 as c",
                  &conn, ResultMode::Editable);
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.textAt(0, 1), "0");
    EXPECT_TRUE(rs.isUpdatable()) << rs.notUpdatableReason().toStdString();
    EXPECT_EQ(rs.moreResultCount(), 2);
    ASSERT_EQ(rs.moreResults().size(), 2u);
    const ResultRows &second = rs.moreResults()[0], &third = rs.moreResults()[1];
    ASSERT_EQ(second.fields.size(), 1u);
    EXPECT_EQ(second.fields[0].name, "c");
    ASSERT_EQ(second.cells->rowCount(), 1);
    EXPECT_EQ(second.cells->text(0, 0), "3");
    ASSERT_EQ(third.fields.size(), 3u);
    EXPECT_EQ(third.fields[2].name, "c");
    ASSERT_EQ(third.cells->rowCount(), 1);
    EXPECT_EQ(third.cells->text(0, 0), "x");
    // The null has to come back as a null, which a look at the text alone would not prove.
    EXPECT_TRUE(third.cells->isNull(0, 1));
    // The further result must have a cell store other than the one rs shows, or the two would
    // overwrite each other.
    EXPECT_NE(second.cells.get(), rs.cells().get());

    // Shown on their own they are complete and only to view.
    ResultSet view;
    // This comes before rs is opened again below, since that empties the list that third belongs
    // to.
    view.openRows(third, QStringLiteral("只能查看"));
    EXPECT_EQ(view.recordCount(), 1);
    EXPECT_EQ(view.textAt(0, 2), "2.5");
    EXPECT_FALSE(view.isPartial());
    EXPECT_FALSE(view.isUpdatable());
    view.moveFirst();
    // The edit is refused as soon as a value is set, not only at update().
    EXPECT_THROW(view.setValue(0, QStringLiteral("y")), DbError);

    // The program's own statement keeps none, and a new open forgets them.
    rs.open("select * from T", &conn, ResultMode::ReadOnly);
    EXPECT_TRUE(rs.moreResults().empty());
}

TEST_F(SqliteScripts, AFailureAfterStatementsThatRanSaysWhatTheyChanged)
{
    ResultSet rs;
    try {
        // The two updates change 3 + 1 = 4 rows before the unknown column nope fails; that sum is
        // the number in the message checked below.
        rs.openScript("update T set n = 5; update T set n = 6 where id = 1; select nope from T; update T set n = 7",
                      &conn);
        FAIL() << "the failing statement was not reported";
    } catch (const ScriptError &e) {
        EXPECT_TRUE(e.description().contains("nope")) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("出错语句之前的语句已经执行，修改了 4 行数据")))
            << e.description().toStdString();
        // Only statements that finished are counted, so the failing select is not among them.
        EXPECT_EQ(e.before().statements, 2);
    }
    EXPECT_EQ(sum(), "16"); // 5 + 5 + 6: the statement after the failing one did not run

    // A failing batch after one that ran: counted over the batches.
    try {
        // The first batch changes 3 rows and the update in the second changes 1; then the insert
        // repeats the key 1 and fails. That makes 2 statements and 4 rows over both batches. What
        // ran stays in place, n being 1, 1 and 2, and the third batch is not run, so the sum is 4
        // and not 27.
        rs.openScript("update T set n = 1\nGO\nupdate T set n = 2 where id = 3; insert into T values (1, "
                      "1)\nGO\nupdate T set n = 9",
                      &conn);
        FAIL() << "the failing batch was not reported";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.before().statements, 2);
        EXPECT_EQ(e.before().changed, 4);
    }
    EXPECT_EQ(sum(), "4");

    // The first statement failing alone: just its error.
    try {
        rs.openScript("select nope from T; update T set n = 0", &conn);
        FAIL();
    } catch (const ScriptError &) {
        // ScriptError is only for failures that come after something ran, so here it fails the
        // test. Its handler stands first so that the DbError one below cannot take it instead.
        FAIL() << "nothing ran before the failure";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.description().contains(QStringLiteral("已经执行")));
    }
    // Still the sum from before: had the update after the failing select run, it would be 0.
    EXPECT_EQ(sum(), "4");
}

} // namespace
