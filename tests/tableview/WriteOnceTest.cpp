// What the table view does so that a change lands once and nothing typed is
// lost: a script that changes data never runs again by itself, the open cell
// editor's text goes with every reload, waiting edits are written (or the
// user decides) before the view closes, and a table choice or a filter never
// mixes two tables.

#include "db/DbTypes.h"
#include "db/ResultSet.h"
#include "filter/FilterDialog.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "settings/Settings.h"
#include "shell/MainWindow.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <functional>

using namespace nv;

namespace {

using WriteOnce = test::TableViewTest;

// The row with id 1 holds 10 before the script, so one run gives 11. A reload that ran the update
// again would give 12, which the check after each step would catch.
TEST_F(WriteOnce, AChangingScriptRunsOncePerRunWhateverReloadsFollow)
{
    auto view = makeView();
    scriptAnswers(QStringLiteral("update Item set iQty = iQty + 1 where id = 1"));
    view->openScriptWindow();
    ASSERT_EQ(scalar("acc", "select iQty from Item where id = 1"), QStringLiteral("11"));

    // The steps share one view and run in this order, so each starts from the state the one before
    // left. The closures capture by reference and must not outlive this test body.
    const std::vector<std::pair<const char *, std::function<void()>>> reloads = {
        {"脚本 then 退出",
         [&] {
             scriptAnswers(QString());
             view->openScriptWindow();
         }},
        {"刷新", [&] { view->refresh(); }},
        {"过滤 cancelled",
         [&] {
             seam.onDialog = [](QDialog &) { return int(QDialog::Rejected); };
             // The condition is set before the dialog is turned down, so the view holds a filter
             // it has not yet read with when the cancel comes.
             view->setCondition(QStringLiteral(" And (1=1)"));
             view->openFilter();
         }},
    };
    for (const auto &[name, act] : reloads) {
        SCOPED_TRACE(name);
        act();
        EXPECT_EQ(scalar("acc", "select iQty from Item where id = 1"), QStringLiteral("11"));
    }
    // The view went back to its table after the script: 刷新 shows the rows as they are now.
    EXPECT_EQ(view->mode(), TableView::Mode::Table);
}

// A batch that both writes and returns rows is the hard case: the view has to stay in script mode
// to show the rows, yet cannot fetch them afresh without writing again. Id 2 goes from 20 to 21,
// and a second run would make it 22.
TEST_F(WriteOnce, AScriptThatChangesDataAndReturnsRowsKeepsItsResult)
{
    auto view = makeView();
    scriptAnswers(QStringLiteral("update Item set iQty = iQty + 1 where id = 2; select id, iQty from Item"));
    view->openScriptWindow();
    ASSERT_EQ(scalar("acc", "select iQty from Item where id = 2"), QStringLiteral("21"));
    ASSERT_EQ(view->mode(), TableView::Mode::Script);
    // Held, so that a result made after it cannot take its address.
    const std::shared_ptr<const ResultSet> shown = view->viewGrid().dataSource();
    // Two reloads in a row, so that a result which survives the first but is given up by it would
    // show in the second.
    view->refresh();
    view->refresh();
    EXPECT_EQ(scalar("acc", "select iQty from Item where id = 2"), QStringLiteral("21"));
    // Addresses are compared, not cell texts: a rerun could return rows that look alike, but in
    // another ResultSet.
    EXPECT_EQ(view->viewGrid().dataSource().get(), shown.get()); // the result of the run, shown again
}

TEST_F(WriteOnce, AReadingSelectRunsAgainOnAReload)
{
    auto view = makeView();
    scriptAnswers(QStringLiteral("select id, iQty from Item order by id"));
    view->openScriptWindow();
    ASSERT_EQ(view->mode(), TableView::Mode::Script);
    // Changed behind the view's back, so 55 can reach the grid only if the select is executed
    // again. That sets this case apart from the one above, where the old result has to stay.
    exec("acc", "update Item set iQty = 55 where id = 1");
    view->refresh();
    // Data starts at grid row 3, and the script's order by puts id 1 there.
    EXPECT_EQ(view->viewGrid().textMatrix(3, 1), QStringLiteral("55"));
}

TEST_F(WriteOnce, ScriptsThatMayRunAgain)
{
    // The pairs mark the borders of the rule. A keyword inside a literal, a closing semicolon or a
    // leading WITH does not stop a rerun. A select with INTO, a second statement (even another
    // select, or one with no semicolon before it), a batch separator, an exec or an empty text
    // does.
    const struct {
        const char *sql;
        bool again;
    } cases[] = {
        {"select * from Item", true},
        {"SELECT id FROM Item WHERE cName = 'update';", true},
        {"with t as (select id from Item) select * from t", true},
        {"select * into Copy from Item", false},
        {"update Item set iQty = 1", false},
        {"select 1; select 2", false},
        {"select * from Item delete from Item", false},
        {"select * from Item\ngo", false},
        {"exec sp_who", false},
        {"select * from Item; drop table Item", false},
        {"", false},
    };
    // The SQL text is printed with a failure, since the loop has no other mark of which case it is
    // on.
    for (const auto &c : cases)
        EXPECT_EQ(isSingleReadingSelect(QString::fromUtf8(c.sql)), c.again) << c.sql;
}

/// The edit grid with its cell editor open on Item id 2's iQty, typed into.
QLineEdit *typeIntoCell(TableView &view, const QString &text)
{
    view.toggleEditMode();
    EditGrid &edit = view.editGrid();
    // The row is looked up by its key, so the helper does not depend on the order in which the
    // table was read.
    const QModelIndex cell = edit.model()->index(test::editRow(edit, QStringLiteral("2")), 2);
    edit.setCurrentIndex(cell);
    edit.edit(cell);
    // The open editor is a child of the view's viewport. None found gives a null result, which the
    // caller asserts on.
    auto *editor = edit.viewport()->findChild<QLineEdit *>();
    if (!editor)
        return nullptr;
    editor->setText(text);
    // QLineEdit::setText clears the modified flag, which real typing would set, so it is put back
    // by hand to make the text count as the user's.
    editor->setModified(true);
    return editor;
}

TEST_F(WriteOnce, AReloadWhileTypingWritesTheTypedText)
{
    auto view = makeView();
    view->setTableName(QStringLiteral("Item"));
    ASSERT_TRUE(view->loadTableData());
    view->show();
    ASSERT_NE(typeIntoCell(*view, QStringLiteral("42")), nullptr);
    view->refresh(); // as Alt+R does: the focus stays in the cell editor
    EXPECT_EQ(scalar("acc", "select iQty from Item where id = 2"), QStringLiteral("42"));
    // Exactly one row holds 42: the typed text went to id 2 and did not spill into another row.
    EXPECT_EQ(scalar("acc", "select count(*) from Item where iQty = 42"), QStringLiteral("1"));
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

TEST_F(WriteOnce, ClosingTheViewWritesWaitingEditsOrLetsTheUserChoose)
{
    // The check constraint lets the database itself refuse a write: 7 passes, -3 fails.
    exec("acc", "create table Strict (id integer primary key, n integer not null check (n >= 0))");
    exec("acc", "insert into Strict values (1, 5), (2, 6)");
    // Each refused write asks one question. Yes writes again, No drops the edit and closes, Cancel
    // stays. In the third case Yes sends -3 again, it is refused again, and Cancel answers the
    // second question, hence 2.
    struct Case {
        const char *name;
        const char *typed;
        std::deque<ui::Answer> answers;
        bool closes;
        const char *stored;
        int questions;
    } cases[] = {
        {"written", "7", {}, true, "7", 0},
        {"refused, stay", "-3", {ui::Answer::Cancel}, false, "5", 1},
        {"refused, write again, stay", "-3", {ui::Answer::Yes, ui::Answer::Cancel}, false, "5", 2},
        {"refused, drop", "-3", {ui::Answer::No}, true, "5", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves 7 in the row; every case has to start from 5 for its stored value
        // to mean anything.
        exec("acc", "update Strict set n = 5 where id = 1");
        auto view = makeView();
        view->setTableName(QStringLiteral("Strict"));
        ASSERT_TRUE(view->loadTableData());
        view->show();
        view->toggleEditMode();
        EditGrid &edit = view->editGrid();
        ASSERT_TRUE(edit.model()->setData(edit.model()->index(test::editRow(edit, QStringLiteral("1")), 1),
                                          QString::fromUtf8(c.typed)));
        seam.messages.clear();
        seam.answers = c.answers;
        EXPECT_EQ(view->close(), c.closes);
        EXPECT_EQ(int(seam.messages.size()), c.questions);
        for (const ui::Message &m : seam.messages)
            EXPECT_EQ(m.buttons, ui::Buttons::YesNoCancel);
        EXPECT_EQ(scalar("acc", "select n from Strict where id = 1"), QString::fromUtf8(c.stored));
        // A view that closed has nothing waiting, whether the edit was written or dropped; one
        // that stayed still holds it.
        EXPECT_EQ(edit.hasPendingEdits(), !c.closes);
    }
}

TEST_F(WriteOnce, QuitAndReloginWriteTheWaitingEditFirst)
{
    setAppFolder(dir.path());
    writeSetting(QStringLiteral("Notice"), QStringLiteral("BaseUrl"), QStringLiteral("127.0.0.1:9/files"));
    int ends = 0;
    exec("acc", "create table Strict (id integer primary key, n integer not null check (n >= 0))");
    exec("acc", "insert into Strict values (1, 5)");

    const std::vector<std::pair<const char *, std::function<void(MainWindow &)>>> ways = {
        {"退出", [](MainWindow &m) { m.quitProgram(); }},
        {"close box", [](MainWindow &m) { m.close(); }},
    };
    // The count of ends runs on across both rounds: it stays at 0 then goes to 1 in the first,
    // stays at 1 then goes to 2 in the second.
    int expectedEnds = 0;
    for (const auto &[name, leave] : ways) {
        SCOPED_TRACE(name);
        // The window takes over the fixture's session, leaving that pointer empty until a new
        // login fills it at the end of the round.
        auto *main = new MainWindow(std::move(session));
        QObject::connect(main, &MainWindow::quitRequested, [&ends] { ++ends; });
        // Leaving may delete the window, so the guard, which turns null by itself, is what tells
        // whether it still exists.
        QPointer<MainWindow> guard(main);
        main->loadContents();
        auto *view = qobject_cast<TableView *>(main->documentWindow());
        ASSERT_NE(view, nullptr);
        view->setTableName(QStringLiteral("Strict"));
        ASSERT_TRUE(view->loadTableData());
        view->toggleEditMode();
        EditGrid &edit = view->editGrid();

        // A write the database refuses: the user stays, nothing ends.
        ASSERT_TRUE(edit.model()->setData(edit.model()->index(0, 1), QStringLiteral("-1")));
        seam.answers = {ui::Answer::Cancel};
        leave(*main);
        EXPECT_EQ(ends, expectedEnds);
        ASSERT_FALSE(guard.isNull());
        EXPECT_TRUE(edit.hasPendingEdits());

        // A good value: written, then the program ends.
        edit.gridModel().cancelRow();
        ASSERT_TRUE(edit.model()->setData(edit.model()->index(0, 1), QStringLiteral("8")));
        leave(*main);
        EXPECT_EQ(ends, ++expectedEnds);
        EXPECT_EQ(scalar("acc", "select n from Strict"), QStringLiteral("8"));
        exec("acc", "update Strict set n = 5");

        session = openSession(); // the next round's login
        // The close box's own delete first: a window deleted with it still
        // posted would meet it again in the wait for its connections' close.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // If the posted delete already took the window, the guard is null and this does nothing;
        // otherwise the window is deleted here.
        delete guard.data();
    }
    setAppFolder(QString());
}

TEST_F(WriteOnce, ANewTableGetsAFreshFilterList)
{
    auto view = makeView(); // Accinformation
    seam.onDialog = [](QDialog &) { return int(QDialog::Rejected); };
    // Opened once before the table changes, so that a list built for the old table exists and
    // could wrongly be shown again.
    view->openFilter(); // the list of Accinformation's columns
    pickerAnswers(QStringLiteral("Item"));
    view->openTablePicker();
    ASSERT_EQ(view->tableName(), QStringLiteral("Item"));
    view->refresh();
    QStringList listed;
    seam.onDialog = [&listed](QDialog &d) {
        auto *filter = dynamic_cast<FilterDialog *>(&d);
        // Row 0 is skipped; the entries compared begin at row 1. If another dialog came up, the
        // list would stay empty and the comparison below would fail.
        if (filter)
            for (int r = 1; r < filter->conditionList().rows(); ++r)
                listed << filter->conditionList().textMatrix(r, 0);
        return int(QDialog::Rejected);
    };
    view->openFilter();
    EXPECT_EQ(listed.join(u'|'), QStringLiteral("存货编号--id|存货名称--cName")); // Item's, not Accinformation's
}

TEST_F(WriteOnce, ARefusedWriteKeepsTheTableAndItsLabel)
{
    exec("acc", "create table Strict (id integer primary key, n integer not null check (n >= 0))");
    exec("acc", "insert into Strict values (1, 5)");
    // This dictionary row supplies the second half of the label, after the table's name.
    exec("dict", "insert into [数据库表文档] values ('Strict', '严格', '', 1, '')");
    auto view = makeView();
    pickerAnswers(QStringLiteral("Strict"));
    view->openTablePicker();
    auto *label = view->findChild<QLabel *>(QStringLiteral("lblTablename"));
    ASSERT_EQ(label->text(), QStringLiteral("Strict--严格"));
    view->toggleEditMode();
    ASSERT_TRUE(view->editGrid().model()->setData(view->editGrid().model()->index(0, 1), QStringLiteral("-2")));
    seam.messages.clear();
    bool pickerShown = false;
    // The flag turns true only if a dialog is really run, which proves that the waiting edit is
    // tried before the picker opens.
    seam.onDialog = [&pickerShown](QDialog &) {
        pickerShown = true;
        return int(QDialog::Rejected);
    };
    view->openTablePicker();
    EXPECT_FALSE(pickerShown);
    ASSERT_EQ(seam.messages.size(), 1u); // the database's refusal
    EXPECT_EQ(label->text(), QStringLiteral("Strict--严格"));
    EXPECT_EQ(view->tableName(), QStringLiteral("Strict"));
    // Label, table name and rows shown must still agree: the second column is still the one of
    // Strict, and the refused -2 is still waiting.
    EXPECT_EQ(view->viewGrid().dataSource()->field(1).name, QStringLiteral("n"));
    EXPECT_TRUE(view->editGrid().hasPendingEdits());
}

} // namespace
