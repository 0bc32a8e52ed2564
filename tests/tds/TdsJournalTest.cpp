// The edit journal of row writes on SQL Server: a table with a row version
// (timestamp) is edited again and again and undone, the version the server
// gave each write followed; a commit whose answer never comes is told as
// not known, journaled so, and undone by what the row holds.
#include "TdsCommitProxy.h"
#include "TdsFixture.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DbJob.h"
#include "db/ResultSet.h"
#include "grid/EditGridModel.h"
#include "journal/JournalFixture.h"
#include "journal/JournalUndo.h"

using namespace nv;

namespace {

class TdsJournal : public test::TdsSuite {
protected:
    std::shared_ptr<ResultSet> load(Connection &c, const QString &sql)
    {
        auto rs = std::make_shared<ResultSet>();
        rs->open(sql, &c, ResultMode::Editable);
        EXPECT_TRUE(rs->isUpdatable()) << rs->notUpdatableReason().toStdString();
        return rs;
    }
    /// Writes one cell through the edit grid's model, as the grid does.
    void edit(EditGridModel &model, int row, int col, const QString &value)
    {
        ASSERT_TRUE(model.setData(model.index(row, col), value));
        try {
            model.commitRow();
        } catch (const DbError &e) {
            ADD_FAILURE() << e.description().toStdString();
            model.cancelRow();
        }
    }
    std::vector<qint64> allEntries()
    {
        std::vector<qint64> ids;
        for (const JournalEntry &e : t.journal.entries())
            ids.push_back(e.id);
        return ids;
    }

    test::TestJournal t;
};

// Each write reads back the version the server gave the row: the next edit
// of the same row is written, the journal holds the version after each
// write, and every entry is undone, step by step, with or without a key.
TEST_F(TdsJournal, ARowVersionIsFollowedAcrossEditsAndUndo)
{
    exec(
        {"create table versioned (id int primary key, c nvarchar(20), n int, ts timestamp)",
         "insert into versioned (id, c, n) values (1, N'甲', 1)",
         "insert into versioned (id, c, n) values (2, N'乙', 2)",
         "create table versioned_loose (c nvarchar(20), n int, ts timestamp)",
         "insert into versioned_loose (c, n) values (N'甲', 1)", "insert into versioned_loose (c, n) values (N'甲', 1)",
         // SQL Server takes no OUTPUT on a table with a trigger: the version is found by the row's values.
         "create table versioned_trig (c nvarchar(20), n int, ts timestamp)",
         "create table versioned_log (c nvarchar(20))",
         "create trigger versioned_written on versioned_trig after update as "
         "insert into versioned_log select c from inserted",
         "insert into versioned_trig (c, n) values (N'甲', 1)", "insert into versioned_trig (c, n) values (N'乙', 1)"});
    for (const QString &table :
         {QStringLiteral("versioned"), QStringLiteral("versioned_loose"), QStringLiteral("versioned_trig")}) {
        SCOPED_TRACE(table.toStdString());
        const int first = int(allEntries().size());
        EditGridModel model;
        model.setResultSet(load(conn(), "select * from " + table + " order by ts"));
        const std::shared_ptr<ResultSet> rs = model.resultSet();
        const int c = rs->fieldIndex("c"), n = rs->fieldIndex("n"), ts = rs->fieldIndex("ts");
        const QString row0 =
            QStringLiteral("select %1 from ") + table + QStringLiteral(" where ts = ") + rs->textAt(0, ts);
        edit(model, 0, c, QStringLiteral("一改"));
        edit(model, 0, n, QStringLiteral("11"));
        edit(model, 0, c, QStringLiteral("二改"));
        EXPECT_EQ(scalar("select count(*) from " + table + " where c = N'二改' and n = 11"), "1");
        EXPECT_EQ(scalar("select count(*) from " + table + " where n = 11"), "1") << "one row only";
        // The version the program holds is the server's.
        EXPECT_EQ(scalar("select ts from " + table + " where c = N'二改'"), rs->textAt(0, ts));
        EXPECT_EQ(scalar(row0.arg("count(*)")), "0");

        const std::vector<JournalEntry> entries = t.journal.entries();
        ASSERT_EQ(int(entries.size()), first + 3);
        const JournalEntry &last = entries.front();
        ASSERT_EQ(last.cellsOf(JournalCell::Role::Version).size(), 1u);
        EXPECT_EQ(last.cellsOf(JournalCell::Role::Version).front()->after, rs->valueAt(0, ts));

        std::vector<qint64> ids;
        for (int k = 0; k < 3; ++k)
            ids.push_back(entries[size_t(k)].id);
        const std::vector<UndoOutcome> outcomes = undoEntries(t.journal, {&conn()}, ids);
        ASSERT_EQ(outcomes.size(), 3u);
        for (const UndoOutcome &o : outcomes)
            EXPECT_EQ(o.result, UndoOutcome::Result::Undone) << o.message.toStdString();
        const char *rowsAsLoaded = table == u"versioned_loose" ? "2" : "1"; // the keyless rows were alike
        EXPECT_EQ(scalar("select count(*) from " + table + " where c = N'甲' and n = 1"), rowsAsLoaded);
        EXPECT_EQ(scalar("select count(*) from " + table), "2");
        // The undo of the undo finds the row by the version the undo left.
        const JournalEntry undo = t.journal.entries().front();
        EXPECT_EQ(undoEntries(t.journal, {&conn()}, {undo.id}).front().result, UndoOutcome::Result::Undone);
        EXPECT_EQ(scalar("select count(*) from " + table + " where c = N'一改'"), "1");
    }
}

// The commit reaches the server, its answer never comes back: the user is
// told it is not known, the entry says 结果不明, and 撤销 finds the row
// holding the entry's after-values and puts the before-values back.
TEST_F(TdsJournal, ACommitWhoseAnswerNeverComesIsUnknownAndCanBeUndone)
{
    exec({"create table lost_answer (id int primary key, c nvarchar(20))",
          "insert into lost_answer values (1, N'原来'), (2, N'别的')"});
    test::TdsCommitProxy proxy(test::tdsServer().port);
    ASSERT_GT(proxy.port(), 0);
    test::TdsServer via = test::tdsServer();
    via.port = proxy.port();
    Connection relayed;
    relayed.open(via.accountString(database()));
    EditGridModel model;
    model.setResultSet(load(relayed, "select * from lost_answer order by id"));
    ASSERT_TRUE(model.setData(model.index(0, 1), QStringLiteral("新的")));
    setWriteTimeoutMs(1500);
    proxy.arm();
    QString message;
    try {
        model.commitRow();
        ADD_FAILURE() << "the write was answered";
    } catch (const DbError &e) {
        message = e.description();
    }
    setWriteTimeoutMs(30000);
    EXPECT_TRUE(proxy.heldBack());
    EXPECT_TRUE(message.contains(QStringLiteral("不能确定修改是否已经保存"))) << message.toStdString();
    EXPECT_EQ(scalar("select c from lost_answer where id = 1"), QStringLiteral("新的")) << "the commit landed";

    const JournalEntry e = t.journal.entries().front();
    EXPECT_EQ(e.status, JournalStatus::Unknown);
    EXPECT_TRUE(journalStatusText(e).startsWith(QStringLiteral("结果不明"))) << journalStatusText(e).toStdString();
    const std::vector<UndoOutcome> undone = undoEntries(t.journal, {&relayed}, {e.id});
    ASSERT_EQ(undone.size(), 1u);
    EXPECT_EQ(undone[0].result, UndoOutcome::Result::Undone) << undone[0].message.toStdString();
    EXPECT_EQ(scalar("select c from lost_answer where id = 1"), QStringLiteral("原来"));
    EXPECT_EQ(scalar("select c from lost_answer where id = 2"), QStringLiteral("别的"));
}

// Had the commit not landed, the same entry's undo finds the row holding
// the before-values and leaves it: nothing is put back that was not written.
TEST_F(TdsJournal, AnUnknownEntryWhoseRowHoldsOtherValuesIsLeftAlone)
{
    exec({"create table lost_answer2 (id int primary key, c nvarchar(20))",
          "insert into lost_answer2 values (1, N'原来')"});
    test::TdsCommitProxy proxy(test::tdsServer().port);
    test::TdsServer via = test::tdsServer();
    via.port = proxy.port();
    Connection relayed;
    relayed.open(via.accountString(database()));
    EditGridModel model;
    model.setResultSet(load(relayed, "select * from lost_answer2 order by id"));
    ASSERT_TRUE(model.setData(model.index(0, 1), QStringLiteral("新的")));
    setWriteTimeoutMs(1500);
    proxy.arm();
    EXPECT_THROW(model.commitRow(), DbError);
    setWriteTimeoutMs(30000);
    exec({"update lost_answer2 set c = N'后来' where id = 1"}); // someone else, after
    const JournalEntry e = t.journal.entries().front();
    EXPECT_EQ(e.status, JournalStatus::Unknown);
    const std::vector<UndoOutcome> undone = undoEntries(t.journal, {&relayed}, {e.id});
    EXPECT_EQ(undone[0].result, UndoOutcome::Result::ChangedSince) << undone[0].message.toStdString();
    EXPECT_EQ(scalar("select c from lost_answer2 where id = 1"), QStringLiteral("后来"));
}

} // namespace
