// The script window: rejected scripts, scripts that change data run once
// per press of 执行, statements without rows, read-only results in edit mode.

#include "db/ResultSet.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "session/Session.h"
#include "tableview/ScriptWindow.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace nv;

namespace {

// Drives the script window as a user would, through its own run button, and records after each
// script whether the window stayed open.
class ScriptWindowTest : public test::TableViewTest {
protected:
    /// Runs each script in turn in one opening of the window, then leaves it.
    void runScripts(TableView &view, const QStringList &scripts)
    {
        // The list is captured by value because the handler stays in the seam after this method
        // returns.
        seam.onDialog = [this, scripts](QDialog &d) {
            auto *w = dynamic_cast<ScriptWindow *>(&d);
            EXPECT_NE(w, nullptr);
            // Returns by hand, since an ASSERT cannot be used in a function that returns a value.
            if (!w)
                return int(QDialog::Rejected);
            for (const QString &s : scripts) {
                w->setScriptText(s);
                w->findChild<QPushButton *>(QStringLiteral("cmdRun"))->click();
                // An accepted script closes the window and a rejected one leaves it open for
                // correction.
                stayedOpen << w->isVisible();
            }
            // Leaves only if no script was accepted; otherwise the window has closed already and
            // its result must stand.
            if (w->isVisible())
                w->leave();
            return d.result();
        };
        view.openScriptWindow();
    }
    // One entry for each script, added to over all calls of runScripts within a test.
    QList<bool> stayedOpen;
};

TEST_F(ScriptWindowTest, RejectedScriptIsReportedAndCanBeCorrected)
{
    auto view = makeView();
    // Held, so that a result made after it cannot take its address.
    const std::shared_ptr<const ResultSet> before = view->viewGrid().dataSource();
    runScripts(*view, {QStringLiteral("selec * from Item"), QStringLiteral("select * from Item where id = 2")});
    ASSERT_FALSE(seam.messages.empty());
    const ui::Message &m = seam.messages.front();
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("脚本有误，请查看！\r\n"))) << m.text.toStdString();
    EXPECT_GT(m.text.size(), QStringLiteral("脚本有误，请查看！\r\n").size()); // the server's own text follows
    EXPECT_EQ(m.icon, ui::Icon::Exclamation);
    EXPECT_EQ(stayedOpen, QList<bool>({true, false}));
    EXPECT_NE(view->viewGrid().dataSource().get(), before.get());
    EXPECT_EQ(view->mode(), TableView::Mode::Script);
    EXPECT_EQ(view->viewGrid().rows(), 4);
    EXPECT_EQ(view->viewGrid().textMatrix(3, 1), QStringLiteral("螺母"));
    EXPECT_EQ(seam.messages.size(), 1u);
}

TEST_F(ScriptWindowTest, RejectedScriptChangesNothingInTheView)
{
    auto view = makeView();
    // Held, so that a result made after it cannot take its address.
    const std::shared_ptr<const ResultSet> before = view->viewGrid().dataSource();
    runScripts(*view, {QStringLiteral("update Nowhere set x = 1")});
    EXPECT_EQ(view->viewGrid().dataSource().get(), before.get());
    EXPECT_EQ(view->mode(), TableView::Mode::Table);
    EXPECT_TRUE(view->script().isEmpty());
}

TEST_F(ScriptWindowTest, ChangingScriptRunsExactlyOnce)
{
    auto view = makeView();
    runScripts(*view, {QStringLiteral("update Item set iQty = iQty + 1 where id <= 2")});
    EXPECT_EQ(scalar("acc", "select iQty from Item where id = 1"), QStringLiteral("11"));
    EXPECT_EQ(scalar("acc", "select iQty from Item where id = 2"), QStringLiteral("21"));
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.lastText(), QStringLiteral("脚本已执行，没有返回数据行；2 行数据被修改。"));
    // Nothing to show: the view is back on the table it showed before.
    EXPECT_EQ(view->mode(), TableView::Mode::Table);
    EXPECT_EQ(view->viewGrid().dataSource()->fieldCount(), 4); // Accinformation
    EXPECT_EQ(view->viewGrid().textMatrix(1, 0), QStringLiteral("cSysID"));

    // An insert, too, lands once.
    runScripts(*view, {QStringLiteral("insert into Plain values (8, 'y')")});
    EXPECT_EQ(scalar("acc", "select count(*) from Plain"), QStringLiteral("2"));
    EXPECT_EQ(seam.lastText(), QStringLiteral("脚本已执行，没有返回数据行；1 行数据被修改。"));
}

// testScript answers with an error text, and an empty one means success. The optional third
// argument receives the opened result, so the caller can show it without running the script again.
TEST_F(ScriptWindowTest, TestScriptClosesItsTrialWhenNotKept)
{
    EXPECT_TRUE(testScript(QStringLiteral("select * from Item"), session->accountSet.get()).isEmpty());
    std::shared_ptr<ResultSet> kept;
    EXPECT_TRUE(testScript(QStringLiteral("select * from Item"), session->accountSet.get(), &kept).isEmpty());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->recordCount(), 3);
    EXPECT_FALSE(testScript(QStringLiteral("select * from Nowhere"), session->accountSet.get(), &kept).isEmpty());
    // A failure also clears the pointer, so a result from an earlier call cannot be mistaken for
    // the new one.
    EXPECT_FALSE(kept);
    // A missing connection is reported like any other error.
    EXPECT_FALSE(testScript(QStringLiteral("select 1"), nullptr).isEmpty());
}

TEST_F(ScriptWindowTest, ExitBeforeAnyScriptDoesNotReload)
{
    auto view = makeView();
    // Held, so that a result made after it cannot take its address.
    const std::shared_ptr<const ResultSet> before = view->viewGrid().dataSource();
    runScripts(*view, {});
    EXPECT_EQ(view->viewGrid().dataSource().get(), before.get());
    EXPECT_TRUE(seam.messages.empty());
}

// A result joined from two tables cannot be written back. The user is told on entering edit mode,
// not when the script loads.
TEST_F(ScriptWindowTest, JoinedResultIsReadOnlyInEditMode)
{
    auto view = makeView();
    runScripts(*view, {QStringLiteral("select i.id, i.cName, a.cName from Item i join Area a on a.cCode = '01'")});
    ASSERT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    view->toggleEditMode();
    ASSERT_EQ(seam.messages.size(), 1u);
    const std::shared_ptr<ResultSet> rs = view->editGrid().dataSource();
    ASSERT_TRUE(rs);
    EXPECT_FALSE(rs->isUpdatable());
    EXPECT_TRUE(seam.lastText().contains(rs->notUpdatableReason())) << seam.lastText().toStdString();
    const QModelIndex cell = view->editGrid().model()->index(0, 1);
    // The flag keeps an editor from opening, and the next check shows that the model also refuses
    // a value set past it.
    EXPECT_FALSE(view->editGrid().model()->flags(cell) & Qt::ItemIsEditable);
    EXPECT_FALSE(view->editGrid().model()->setData(cell, QStringLiteral("x")));

    // A script on one table is written back as in table mode.
    view->toggleEditMode();
    runScripts(*view, {QStringLiteral("select * from Item where id = 3")});
    view->toggleEditMode();
    // Still the message from before: entering edit mode on an updatable result adds none.
    EXPECT_EQ(seam.messages.size(), 1u);
    EditGrid &edit = view->editGrid();
    ASSERT_TRUE(edit.model()->setData(edit.model()->index(0, 3), QStringLiteral("改")));
    // Sends the edit without leaving the row, which a result of one row would not allow anyway.
    EXPECT_TRUE(edit.submitPending());
    EXPECT_EQ(scalar("acc", "select cMemo from Item where id = 3"), QStringLiteral("改"));
}

} // namespace

namespace {

// Plain fields of a single table can be edited. A second table, a computed field or an aggregate
// makes the whole result read-only.
TEST_F(ScriptWindowTest, WhichScriptResultsCanBeEdited)
{
    struct Case {
        const char *script;
        bool editable;
    } cases[] = {
        {"select * from Item", true},
        {"select id, cName from Item where iQty > 10", true},
        {"select i.id, a.cName from Item i, Area a", false},
        {"select id, iQty * 2 from Item", false},
        {"select count(*) from Item", false},
    };
    auto view = makeView();
    // Switched on before the loop, so each script loads straight into edit mode and gives its
    // message at that point.
    view->toggleEditMode();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        // Cleared for each case, because the count below is per load.
        seam.messages.clear();
        runScripts(*view, {QString::fromUtf8(c.script)});
        const std::shared_ptr<ResultSet> rs = view->editGrid().dataSource();
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->isUpdatable(), c.editable);
        // In edit mode a read-only result says why, once per load.
        EXPECT_EQ(seam.messages.size(), c.editable ? 0u : 1u);
        if (!c.editable && !seam.messages.empty()) {
            EXPECT_TRUE(seam.lastText().contains(rs->notUpdatableReason()));
        }
    }
}

} // namespace

TEST_F(ScriptWindowTest, TableModeRunsOneStatementWhereTheScriptRunsAsTyped)
{
    auto view = makeView();
    // A table name from the picker and a field name in a filter that each carry a second statement.
    const struct {
        const char *table, *condition;
    } loads[] = {
        {"Item; delete from Plain; --", ""},
        {"Item", " And (cName; delete from Plain; --='x')"},
        {"Item delete from Plain", ""},
    };
    for (const auto &l : loads) {
        seam.messages.clear();
        view->setTableName(QString::fromUtf8(l.table));
        view->setCondition(QString::fromUtf8(l.condition));
        EXPECT_FALSE(view->loadTableData()) << l.table;
        ASSERT_EQ(seam.messages.size(), 1u) << l.table;
        EXPECT_TRUE(seam.lastText().startsWith(QStringLiteral("数据读取失败，请查看！\r\n")))
            << seam.lastText().toStdString();
        // A table name that is no regular identifier goes out delimited (and is
        // not found); a condition with a second statement is refused whole.
        if (*l.condition) {
            EXPECT_TRUE(seam.lastText().contains(QStringLiteral("不止一条语句"))) << seam.lastText().toStdString();
        }
        EXPECT_EQ(scalar("acc", "select count(*) from Plain"), QStringLiteral("1")) << l.table;
    }

    // The user's own script of two statements runs as typed, each once.
    seam.messages.clear();
    view->setTableName(QStringLiteral("Item"));
    view->setCondition(QString());
    runScripts(*view, {QStringLiteral("insert into Plain values (9, 'z'); select * from Plain order by a")});
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(view->mode(), TableView::Mode::Script);
    EXPECT_EQ(scalar("acc", "select count(*) from Plain"), QStringLiteral("2"));
    EXPECT_EQ(view->viewGrid().rows(), 3 + 2);
}

TEST_F(ScriptWindowTest, EveryResultOfAScriptCanBeChosenInTheView)
{
    auto view = makeView();
    auto *box = view->findChild<QComboBox *>(QStringLiteral("cboResult"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->accessibleName(), QStringLiteral("结果"));
    EXPECT_TRUE(box->isHidden());

    // Three results: two in the first batch, one in the second.
    runScript(*view, QStringLiteral("select * from Item where id = 2; select count(*) as n from Item\nGO\n"
                                    "select 'x' as a, 'y' as b"));
    ASSERT_EQ(view->mode(), TableView::Mode::Script);
    const FlexGrid &g = view->viewGrid();
    const std::shared_ptr<ResultSet> first = g.dataSource();
    ASSERT_EQ(g.rows(), 4);
    EXPECT_EQ(g.textMatrix(3, 1), QStringLiteral("螺母"));
    EXPECT_FALSE(box->isHidden());
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), QStringLiteral("结果 1/3"));
    EXPECT_EQ(box->itemText(2), QStringLiteral("结果 3/3"));
    EXPECT_TRUE(seam.lastText().contains(QStringLiteral("脚本返回了 3 个结果集"))) << seam.lastText().toStdString();

    // The keys step through them as the user would.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentIndex(), 1);
    ASSERT_EQ(g.cols(), 1);
    EXPECT_EQ(g.textMatrix(g.rows() - 1, 0), QStringLiteral("3"));
    EXPECT_FALSE(g.dataSource()->isUpdatable());
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_EQ(g.cols(), 2);
    EXPECT_EQ(g.textMatrix(g.rows() - 1, 0), QStringLiteral("x"));
    EXPECT_EQ(g.textMatrix(g.rows() - 1, 1), QStringLiteral("y"));
    EXPECT_TRUE(view->rowCountText().startsWith(QStringLiteral("共 1 行"))) << view->rowCountText().toStdString();
    // In edit mode the later results are only to view.
    view->toggleEditMode();
    EXPECT_FALSE(view->editGrid().dataSource()->isUpdatable());
    view->toggleEditMode();

    // Back to the first: the very result that was loaded.
    QTest::keyClick(box, Qt::Key_Home);
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(g.dataSource(), first);
    EXPECT_EQ(g.textMatrix(3, 1), QStringLiteral("螺母"));

    // One result, or back to the table: no chooser.
    runScript(*view, QStringLiteral("select * from Item"));
    EXPECT_TRUE(box->isHidden());
    runScript(*view, QStringLiteral("select 1 as a; select 2 as b"));
    EXPECT_FALSE(box->isHidden());
    view->setMode(TableView::Mode::Table);
    view->setTableName(QStringLiteral("Item"));
    view->loadTableData();
    EXPECT_TRUE(box->isHidden());
}
