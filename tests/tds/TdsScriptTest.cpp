// Scripts on SQL Server through the script window: several statements,
// PRINT and the server's other messages shown after the result, a second
// result set told about, an error after statements that changed rows saying
// so, SET NOCOUNT ON, and scripts split at their GO lines as SQL Server's
// tools split them.
#include "TdsViewFixture.h"
#include "db/LoadProgress.h"
#include "db/ResultSet.h"
#include "grid/FlexGrid.h"
#include "journal/JournalFixture.h"
#include "session/Session.h"
#include "tableview/TableView.h"

using namespace nv;

namespace {

class TdsScript : public test::TdsViewTest {
protected:
    void SetUp() override
    {
        TdsViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        makeTable("Stock", "id int primary key, cName nvarchar(20), iQty int",
                  {"(1, N'螺丝', 10)", "(2, N'螺母', 20)", "(3, N'垫片', 30)"}, {});
        view = makeView(); // the default table is not on this server: Stock is the one shown
        view->setTableName(QStringLiteral("Stock"));
        view->loadTableData();
        seam.messages.clear();
    }
    void run(const QString &script) { runScript(*view, script); }
    QString qty() { return scalar("select cast(sum(iQty) as varchar(20)) from Stock"); }

    std::unique_ptr<TableView> view;
};

TEST_F(TdsScript, MessagesAndASecondResultAreShownAfterTheFirstResult)
{
    run("print N'开始'; update Stock set iQty = iQty + 1; print 'after the update'\n"
        "select * from Stock order by id; print N'两个结果之间'; select count(*) from Stock; print 'end'");
    EXPECT_EQ(qty(), "63");
    ASSERT_EQ(seam.messages.size(), 1u) << seam.lastText().toStdString();
    EXPECT_EQ(seam.lastText(),
              QStringLiteral(
                  "脚本返回了 2 个结果集，这里显示第一个，其余的可以在“结果”框中选择。\r\n服务器的消息：\r\n开始\r\n"
                  "after the update\r\n两个结果之间\r\nend"));
    const FlexGrid &g = view->viewGrid();
    ASSERT_EQ(g.rows(), 6);
    EXPECT_EQ(g.textMatrix(3, 2), "11");

    // Only messages, no rows: said with the rows changed.
    seam.messages.clear();
    run("update Stock set iQty = iQty - 1 where id = 1; print N'改好了'");
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.lastText(),
              QStringLiteral("脚本已执行，没有返回数据行；1 行数据被修改。\r\n服务器的消息：\r\n改好了"));
    EXPECT_EQ(qty(), "62");
}

TEST_F(TdsScript, AnErrorAfterAStatementThatChangedRowsSaysSo)
{
    run("update Stock set iQty = 0 where id in (1, 2); update Stock set iQty = 1 / 0 where id = 3");
    ASSERT_EQ(seam.messages.size(), 1u);
    const QString text = seam.lastText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("脚本有误，请查看！\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("出错语句之前的语句已经执行，修改了 2 行数据"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("这些修改已经生效"))) << text.toStdString();
    EXPECT_EQ(qty(), "30"); // the first statement's change stands, once
    EXPECT_TRUE(view->script().isEmpty());

    // A statement that fails alone reports the server's error only.
    seam.messages.clear();
    run("update Stock set iQty = 1 / 0");
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_FALSE(seam.lastText().contains(QStringLiteral("已经执行"))) << seam.lastText().toStdString();
    EXPECT_EQ(qty(), "30");
}

TEST_F(TdsScript, NoCountAndGoBatches)
{
    run("set nocount on; update Stock set iQty = iQty * 2; select id, iQty from Stock order by id");
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(view->viewGrid().textMatrix(5, 1), "60");
    EXPECT_EQ(qty(), "120");

    // Batches as SQL Server's tools write them; GO 2 runs its batch twice.
    run("update Stock set iQty = iQty + 1 where id = 1\nGO 2\n"
        "create procedure AddOne as update Stock set iQty = iQty + 1 where id = 2\n  go  -- a procedure needs a batch "
        "of its own\n"
        "exec AddOne\ngo\nselect * from Stock order by id\nGO\ndrop procedure AddOne\nGO\n");
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(scalar("select iQty from Stock where id = 1"), "22");
    EXPECT_EQ(scalar("select iQty from Stock where id = 2"), "41");
    EXPECT_EQ(view->viewGrid().textMatrix(4, 2), "41");
    EXPECT_EQ(scalar("select count(*) from sysobjects where name = 'AddOne'"), "0");

    // The first failing batch stops the script, with its error. (Closing the
    // window reloads the view, which runs the script accepted before again.)
    seam.messages.clear();
    run("update Stock set iQty = 0 where id = 3\nGO\nselect nope from Stock\nGO\nupdate Stock set iQty = 0\n");
    ASSERT_GE(seam.messages.size(), 1u);
    const QString text = seam.messages[0].text;
    EXPECT_TRUE(text.contains("nope")) << text.toStdString();
    // The session still counts no rows (SET NOCOUNT ON above): the batch that ran is told without a count.
    EXPECT_TRUE(text.contains(QStringLiteral("出错语句之前的语句已经执行。这些修改已经生效"))) << text.toStdString();
    EXPECT_EQ(scalar("select iQty from Stock where id = 3"), "0");
    EXPECT_NE(scalar("select iQty from Stock where id = 1"), "0");

    session->accountSet->execute("set nocount off");
    seam.messages.clear();
    run("update Stock set iQty = 5 where id = 3\nGO\nselect nope from Stock\n");
    ASSERT_GE(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.messages[0].text.contains(QStringLiteral("出错语句之前的语句已经执行，修改了 1 行数据")))
        << seam.messages[0].text.toStdString();
}

// A script of several batches says, in its message and in the journal,
// which batches ran with the rows each changed, which failed and which
// never ran; one stopped in a batch before its last is no success.
TEST_F(TdsScript, EachBatchIsToldAndJournaledWithTheRowsItChanged)
{
    test::TestJournal t;
    run("update Stock set iQty = iQty + 1 where id = 1\nGO\nupdate Stock set iQty = iQty + 1 where id in (2, 3)\nGO\n"
        "select nope from Stock\nGO\nupdate Stock set iQty = 0\n");
    ASSERT_GE(seam.messages.size(), 1u);
    const QString told =
        QStringLiteral("各批的结果：第 1 批：已执行，修改了 1 行；第 2 批：已执行，修改了 2 行；第 3 批：出错；"
                       "第 4 批：没有执行。");
    EXPECT_TRUE(seam.messages[0].text.contains(told)) << seam.messages[0].text.toStdString();
    EXPECT_EQ(qty(), "63");
    JournalEntry e = t.journal.entries().front();
    EXPECT_EQ(e.kind, JournalKind::Script);
    EXPECT_EQ(e.status, JournalStatus::Failed);
    EXPECT_EQ(e.rows, 3);
    EXPECT_TRUE(e.message.contains(told)) << e.message.toStdString();

    // Stopped while batch 2 reads its rows: batch 3 never runs.
    exec({"create table Many (id int)", "create table Digits (d int)",
          "insert into Digits values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)",
          "insert into Many select a.d + 10 * b.d + 100 * c.d + 1000 * f.d from Digits a, Digits b, Digits c, Digits "
          "f"});
    struct StopAt : LoadProgress {
        bool rowsFetched(qint64 rows) override { return rows < 2000; }
        qint64 interval() const override { return 500; }
    } stop;
    view->setLoadProgress(&stop);
    seam.messages.clear();
    run("update Stock set iQty = iQty + 1 where id = 1\nGO\nselect * from Many\nGO\nupdate Stock set iQty = 0\n");
    view->setLoadProgress(nullptr);
    ASSERT_GE(seam.messages.size(), 1u);
    const QString text = seam.messages[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("脚本在第 2 批读取时被停止，之后的部分没有执行。"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("第 1 批：已执行，修改了 1 行；第 2 批：读取时停止；第 3 批：没有执行。")))
        << text.toStdString();
    EXPECT_EQ(qty(), "64");
    EXPECT_EQ(scalar("select count(*) from Stock where iQty = 0"), "0");
    e = t.journal.entries().front();
    EXPECT_EQ(e.status, JournalStatus::Failed);
    EXPECT_EQ(e.rows, 1);
    EXPECT_TRUE(e.message.contains(QStringLiteral("第 3 批：没有执行"))) << e.message.toStdString();
    EXPECT_NE(view->script().left(6), QStringLiteral("update"));

    // Every batch ran: done, with the rows of each.
    seam.messages.clear();
    run("update Stock set iQty = iQty + 1 where id = 1\nGO 2\nupdate Stock set iQty = iQty + 1\nGO\n");
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.lastText(), QStringLiteral("脚本已执行，没有返回数据行；5 行数据被修改。"));
    e = t.journal.entries().front();
    EXPECT_EQ(e.status, JournalStatus::Done);
    EXPECT_EQ(e.rows, 5);
    EXPECT_EQ(e.message, QStringLiteral("各批的结果：第 1 批：已执行，修改了 2 行；第 2 批：已执行，修改了 3 行。"));
}

// Secrets typed into a script never reach the journal, whether the server
// takes the statement or not.
TEST_F(TdsScript, SecretsInAScriptAreBlankedInTheJournal)
{
    test::TestJournal t;
    const char *scripts[] = {
        "create login f_secret_login with password = 'Secret_Pw1'\nGO\nalter login f_secret_login with password = "
        "'Secret_Pw2' old_password = 'Secret_Pw1'\nGO\ndrop login f_secret_login",
        "exec sp_addlogin 'f_secret_login2', 'Secret_Pw3'",
        "exec sp_addapprole 'f_role', 'Secret_Pw4'",
        "exec sp_setapprole 'f_role', 'Secret_Pw5'",
        "exec sp_addlinkedsrvlogin 'srv', 'false', NULL, 'remote', 'Secret_Pw6'",
        "create credential f_cred with identity = 'who', secret = 'Secret_Pw7'",
        "update Stock set cName = convert(nvarchar(20), decryptbypassphrase('Secret_Pw8', "
        "encryptbypassphrase('Secret_Pw8', cName))) where id = 1",
    };
    size_t entries = 0;
    for (const char *script : scripts) {
        seam.messages.clear();
        run(QString::fromUtf8(script));
        ASSERT_EQ(t.journal.entries().size(), ++entries) << script;
        const JournalEntry e = t.journal.entries().front();
        EXPECT_EQ(e.kind, JournalKind::Script);
        EXPECT_FALSE(e.script.contains(QStringLiteral("Secret_Pw"))) << e.script.toStdString();
        EXPECT_TRUE(e.script.contains(QStringLiteral("'******'"))) << e.script.toStdString();
    }
}

} // namespace
