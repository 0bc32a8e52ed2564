// Which buttons of the table view reload it, which keep the filter, and
// how m_reload decides whether the filter dialog starts afresh.

#include "db/ResultSet.h"
#include "dictionary/TablePicker.h"
#include "filter/FilterDialog.h"
#include "grid/FlexGrid.h"
#include "tableview/ColumnDialog.h"
#include "tableview/ScriptWindow.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <functional>

using namespace nv;

namespace {

using ReloadRules = test::TableViewTest;

// Runs one view through a chain of steps, each starting from the table, condition, mode and reload
// flag the previous one left. Inserting, removing or reordering a step therefore changes what the
// later ones must expect.
TEST_F(ReloadRules, EveryButton)
{
    auto view = makeView();
    TableView *v = view.get();
    ASSERT_EQ(v->tableName(), QStringLiteral("Accinformation"));
    EXPECT_EQ(v->mode(), TableView::Mode::Table);
    EXPECT_TRUE(v->reloadPending());
    EXPECT_TRUE(v->findChild<QLabel *>(QStringLiteral("lblTablename"))->text().isEmpty());
    // Three header rows plus the three records of Accinformation.
    EXPECT_EQ(v->viewGrid().rows(), 3 + 3);

    const QString gl = QStringLiteral(" And (cSysID = 'GL')");
    // The dialog before, followed: null once it is gone.
    QPointer<FilterDialog> previousFilter;
    struct Step {
        const char *name;
        std::function<void()> act;
        // Whether the grid must hold a different result object after the step. This is separate
        // from reload below, which is the expected reloadPending().
        bool reloads;
        QString condition;
        int mode; // 0 table, 1 script
        bool reload;
        int records; // rows below the header after the step
    };
    // The actions capture by reference and run only in the loop further down, so they share
    // previousFilter and see the state at that time.
    const std::vector<Step> steps = {
        {"刷新", [&] { v->refresh(); }, true, {}, 0, false, 3},
        {"过滤 with a condition",
         [&] {
             // filterAnswers scripts the dialog's outcome: a text is applied as the condition, an
             // empty text searches without one, and std::nullopt cancels.
             filterAnswers(v, gl);
             v->openFilter();
         },
         true, gl, 0, false, 2},
        {"过滤 again keeps its dialog; cancelled with the condition still set reloads",
         [&] {
             // Saved before the dialog is opened again, so that the two can be compared
             // afterwards.
             previousFilter = lastFilter;
             filterAnswers(v, std::nullopt);
             v->openFilter();
             EXPECT_FALSE(previousFilter.isNull());
             EXPECT_EQ(lastFilter, previousFilter.data());
         },
         true, gl, 0, false, 2},
        {"picker cancelled before any choice",
         [&] {
             // An empty answer cancels the picker. No table has been picked yet, so the rows and
             // the filter stay.
             pickerAnswers({});
             v->openTablePicker();
         },
         false, gl, 0, false, 2},
        {"列 dialog",
         [&] {
             seam.onDialog = [](QDialog &) { return int(QDialog::Rejected); };
             v->openColumnDialog();
         },
         false, gl, 0, false, 2},
        {"caption mode", [&] { v->captionModeChosen(); }, false, gl, 0, false, 2},
        {"修改数据 and back",
         [&] {
             // Toggled twice because the loop expects edit mode to be off after every step.
             v->toggleEditMode();
             v->toggleEditMode();
         },
         false, gl, 0, false, 2},
        // The rows on screen are filtered: an empty condition shows the whole table.
        {"过滤 with an empty condition",
         [&] {
             // The GL condition is still in force here, so clearing it must reload and bring the
             // count from 2 back to 3.
             filterAnswers(v, QString());
             v->openFilter();
         },
         true,
         {},
         0,
         false,
         3},
        {"过滤 with an empty condition again: the rows on screen are those already",
         [&] {
             filterAnswers(v, QString());
             v->openFilter();
         },
         false,
         {},
         0,
         false,
         3},
        {"过滤 cancelled without a condition",
         [&] {
             filterAnswers(v, std::nullopt);
             v->openFilter();
         },
         false,
         {},
         0,
         false,
         3},
        {"picker chooses Item",
         [&] {
             // Choosing a table loads it without a condition and leaves the reload flag set, which
             // the next filter step depends on.
             pickerAnswers(QStringLiteral("Item"));
             v->openTablePicker();
         },
         true,
         {},
         0,
         true,
         3},
        {"过滤 after a load of another kind starts afresh",
         [&] {
             previousFilter = lastFilter;
             filterAnswers(v, QStringLiteral(" And (id > 1)"));
             v->openFilter();
             // Either the old dialog has been destroyed, which nulls the QPointer, or a different
             // one was opened; both count as starting afresh.
             EXPECT_TRUE(previousFilter.isNull() || lastFilter != previousFilter.data());
         },
         true, QStringLiteral(" And (id > 1)"), 0, false, 2},
        {"picker cancelled after a choice reloads without the filter",
         [&] {
             // Unlike the earlier cancelled picker, this one follows a choice, so cancelling
             // reloads Item and drops id > 1: 2 rows become 3.
             pickerAnswers({});
             v->openTablePicker();
         },
         true,
         {},
         0,
         true,
         3},
        {"脚本 退出 before any script",
         [&] {
             // With no script accepted yet, leaving the window changes nothing; the same answer
             // after an accepted script reloads in script mode.
             scriptAnswers({});
             v->openScriptWindow();
         },
         false,
         {},
         0,
         true,
         3},
        {"脚本 accepted",
         [&] {
             scriptAnswers(QStringLiteral("select * from Item where iQty >= 20"));
             v->openScriptWindow();
             // The window opens with a query on the current table, Item, ready for further
             // conditions after 1=1.
             EXPECT_EQ(prefilled, QStringLiteral("select * from Item where 1=1 "));
         },
         true,
         {},
         1,
         true,
         2},
        {"脚本 退出 after a script was accepted",
         [&] {
             scriptAnswers({});
             v->openScriptWindow();
         },
         true,
         {},
         1,
         true,
         2},
        {"刷新 runs the script again", [&] { v->refresh(); }, true, {}, 1, false, 2},
        {"picker chooses Area: table mode",
         [&] {
             // Picking a table is what leads out of script mode; the refresh just before it stayed
             // in script mode.
             pickerAnswers(QStringLiteral("Area"));
             v->openTablePicker();
         },
         true,
         {},
         0,
         true,
         2},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        // Held, so that a result made after it cannot take its address.
        const std::shared_ptr<const ResultSet> before = v->viewGrid().dataSource();
        s.act();
        // Compares result objects, not their contents, so a reload that yields identical rows
        // still counts.
        EXPECT_EQ(v->viewGrid().dataSource().get() != before.get(), s.reloads);
        EXPECT_EQ(v->condition(), s.condition);
        EXPECT_EQ(int(v->mode()), s.mode);
        EXPECT_EQ(v->reloadPending(), s.reload);
        // The three header rows are taken off, leaving the records.
        EXPECT_EQ(v->viewGrid().rows() - 3, s.records);
        EXPECT_FALSE(v->isEditMode());
    }
    EXPECT_EQ(v->tableName(), QStringLiteral("Area"));
    EXPECT_EQ(v->findChild<QLabel *>(QStringLiteral("lblTablename"))->text(), QStringLiteral("Area--地区"));
    EXPECT_EQ(v->script(), QStringLiteral("select * from Item where iQty >= 20")); // never cleared
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

TEST_F(ReloadRules, SystemTablesReadThroughTheCatalogConnection)
{
    auto view = makeView();
    pickerAnswers(QStringLiteral("UA_User"));
    view->openTablePicker();
    // Picking this table also switches the view's database, and the script below is run with that
    // table still current.
    EXPECT_EQ(view->database(), QStringLiteral("UFSystem"));
    EXPECT_EQ(view->viewGrid().textMatrix(0, 1), QStringLiteral("操作员姓名"));
    // Row 0 holds the captions and row 3 is the first record.
    EXPECT_EQ(view->viewGrid().textMatrix(3, 1), QStringLiteral("演示"));
    scriptAnswers(QStringLiteral("select cUser_Name from UA_User"));
    view->openScriptWindow();
    EXPECT_EQ(view->viewGrid().textMatrix(3, 0), QStringLiteral("演示"));
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

TEST_F(ReloadRules, ModeSurvivesAReload)
{
    auto view = makeView();
    auto *box = view->findChild<QComboBox *>(QStringLiteral("cboZYW"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), QStringLiteral("中英文"));
    // findText matches the whole text by default, so 英文 does not stop at 中英文.
    box->setCurrentIndex(box->findText(QStringLiteral("英文")));
    // Setting the index in code does not emit activated(), which Qt keeps for choices by the user,
    // so the handler is called directly.
    view->captionModeChosen();
    view->refresh();
    // English mode hides the caption row by giving it height 0 and keeps the field name row.
    // Checking after refresh() shows that the load applies the chosen mode again.
    EXPECT_EQ(view->viewGrid().rowHeight(0), 0);
    EXPECT_EQ(view->viewGrid().rowHeight(1), 300);
}

} // namespace
