// The journal on the program's windows (offscreen): the table view's edits,
// scripts and the dictionary editors journaled; the 修改记录 window lists,
// filters, searches, undoes through the seam and exports; the menu item and
// the view's button open it.

#include "tableview/JournalWindow.h"
#include "db/Connection.h"
#include "db/ResultSet.h"
#include "dictionary/CategoryEditor.h"
#include "dictionary/TablePropertiesEditor.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "journal/JournalFixture.h"
#include "shell/MainWindow.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace nv;

namespace {

// Fixture for the journal tests: a signed-in session with demo tables, a message and dialog seam,
// and a journal of its own. Edits are made through real views, so a test sees what the program
// itself records and not entries built by hand.
class JournalWindowTest : public test::TableViewTest {
protected:
    /// A table view showing Item.
    std::unique_ptr<TableView> itemView()
    {
        // The table name has to be set before loadTableData(), which reads whichever table is set
        // at that time.
        auto view = makeView();
        view->setTableName(QStringLiteral("Item"));
        view->loadTableData();
        return view;
    }
    /// Changes one cell of the edit grid and leaves the row, which writes it.
    void editCell(TableView &view, int row, int col, const QString &text)
    {
        // toggleEditMode() flips the mode, so it is called only when editing is off; a second
        // editCell() on the same view would otherwise switch editing off again.
        if (!view.isEditMode())
            view.toggleEditMode();
        EditGrid &g = view.editGrid();
        // Rows and columns count from 0 over the data: in Item, row 0 is id 1, column 1 is cName
        // and column 2 is iQty. A fatal assertion in this helper ends the helper alone, and the
        // calling test runs on.
        ASSERT_TRUE(g.model()->setData(g.model()->index(row, col), text));
        // setData() only leaves the row pending. The database write, and with it the journal
        // entry, comes from submitPending(), so tests can count entries as soon as this returns.
        ASSERT_TRUE(g.submitPending());
    }
    // Column numbers follow the header that the CSV export writes: 0 is the entry number, 2 the
    // status, 4 the database, 5 the table, 6 the row's key and 7 the change as text.
    static QString cellText(const JournalWindow &w, int row, int col)
    {
        return w.list().model()->index(row, col).data().toString();
    }

    test::TestJournal t;
};

// Three edits on two tables of one account set are narrowed and widened by the table box, the
// search field and the account box. The counts move 2, 3, 1, 1, 3, 4 as each filter changes, so
// the steps build on each other and cannot be reordered freely.
TEST_F(JournalWindowTest, ListsNewestFirstFiltersAndSearches)
{
    auto view = itemView();
    ASSERT_TRUE(view->viewGrid().dataSource());
    editCell(*view, 0, 1, QStringLiteral("螺丝钉"));
    editCell(*view, 1, 2, QStringLiteral("21"));
    view->setTableName(QStringLiteral("Area"));
    ASSERT_TRUE(view->loadTableData());
    editCell(*view, 0, 1, QStringLiteral("华东区"));
    // A journaled edit that succeeds is silent; a message here would mean that one of the three
    // writes was refused.
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();

    // The third argument is the table the list is first narrowed to. The Area edit is in the same
    // journal and database, yet must not be listed yet.
    JournalWindow w(t.journal, *session, QStringLiteral("Item"));
    EXPECT_EQ(w.objectName(), QStringLiteral("frmJournal"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("修改记录"));
    // By default: this account set, the table the view shows, newest first.
    ASSERT_EQ(w.shownEntries().size(), 2u);
    // Entry ids grow with each new entry, so a larger id in the first row is what shows the order
    // to be newest first.
    EXPECT_GT(w.shownEntries()[0].id, w.shownEntries()[1].id);
    EXPECT_EQ(cellText(w, 0, 5), QStringLiteral("Item"));
    EXPECT_EQ(cellText(w, 0, 6), QStringLiteral("id=2"));
    EXPECT_EQ(cellText(w, 0, 7), QStringLiteral("iQty: 20 → 21"));
    EXPECT_EQ(cellText(w, 1, 7), QStringLiteral("cName: 螺丝 → 螺丝钉"));
    EXPECT_EQ(cellText(w, 1, 2), QStringLiteral("已写入"));
    EXPECT_EQ(cellText(w, 1, 4), QStringLiteral("acc"));

    auto *tables = w.findChild<QComboBox *>(QStringLiteral("cboTable"));
    // The entry is looked up by its data value, false, which stands for not narrowing to the one
    // table. Changing the index refills the list at once; no refresh() is needed before the next
    // count.
    tables->setCurrentIndex(tables->findData(false));
    ASSERT_EQ(w.shownEntries().size(), 3u);
    EXPECT_EQ(cellText(w, 0, 7), QStringLiteral("cName: 华东 → 华东区"));
    auto *search = w.findChild<QLineEdit *>(QStringLiteral("txtSearch"));
    // The search covers the change text: 华东 occurs only in the values of the Area edit, so one of
    // the three entries is left.
    search->setText(QStringLiteral("华东"));
    ASSERT_EQ(w.shownEntries().size(), 1u);
    // Upper-case IQTY has to find the field iQty, which shows that the search ignores case.
    search->setText(QStringLiteral("IQTY"));
    ASSERT_EQ(w.shownEntries().size(), 1u);
    EXPECT_EQ(cellText(w, 0, 7), QStringLiteral("iQty: 20 → 21"));
    // An active search would go on narrowing the list and spoil the counts that follow.
    search->clear();

    // Another account set's entries show under 全部 only.
    auto other = std::make_unique<Connection>();
    // Opening for writing creates an empty file, which SQLite accepts as an empty database. The
    // connection string below finds it by folder (Server) and base name (Database).
    QFile(dir.filePath(QStringLiteral("acc2.sqlite"))).open(QIODevice::WriteOnly);
    other->open(QStringLiteral("Provider=SQLOLEDB;Server=%1;Database=acc2;Uid=sa;Pwd=x;").arg(dir.path()));
    other->execute("create table Item (id int primary key, cName text)");
    other->execute("insert into Item values (1, 'x')");
    {
        auto rs = std::make_shared<ResultSet>();
        rs->open("select * from Item", other.get(), ResultMode::Editable);
        // The write is announced with the row, the column and the new value before the result set
        // is touched, and done() follows only after update(). This is the sequence a caller must
        // keep when it writes through a result set without the edit grid.
        JournaledWrite write(*rs, 0, {{1, QStringLiteral("y")}});
        rs->setValue(1, QStringLiteral("y"));
        rs->update();
        write.done();
    }
    // The entry was made behind the open window's back, so the list has to read the journal again.
    // It still shows 3, because the new entry belongs to acc2 and the account box is still on the
    // current set.
    w.refresh();
    EXPECT_EQ(w.shownEntries().size(), 3u);
    auto *accounts = w.findChild<QComboBox *>(QStringLiteral("cboAccount"));
    accounts->setCurrentIndex(accounts->findData(false));
    // Three entries of acc and one of acc2.
    EXPECT_EQ(w.shownEntries().size(), 4u);

    // A catalog table's edits belong to the login too.
    view->setTableName(QStringLiteral("UA_User"));
    view->setDatabase(QStringLiteral("UFSystem"));
    ASSERT_TRUE(view->loadTableData());
    editCell(*view, 0, 1, QStringLiteral("演示员"));
    // The account filter is left at its default here, and the entry is listed although its
    // database is UFSystem and not acc.
    JournalWindow catalog(t.journal, *session, QStringLiteral("UA_User"));
    ASSERT_EQ(catalog.shownEntries().size(), 1u);
    EXPECT_EQ(catalog.shownEntries()[0].database, QStringLiteral("UFSystem"));
    EXPECT_EQ(cellText(catalog, 0, 7), QStringLiteral("cUser_Name: 演示 → 演示员"));
}

// Screen readers announce a control by its accessible name, so each input, button and table placed
// directly on the window needs one.
TEST_F(JournalWindowTest, EveryControlHasAnAccessibleName)
{
    JournalWindow w(t.journal, *session, QStringLiteral("Item"));
    w.show();
    // Nameless controls are collected first, so that one failure lists them together.
    QStringList unnamed;
    for (QWidget *c : w.findChildren<QWidget *>()) {
        // Just the kinds of widget a user operates are checked; labels and frames are passed over.
        if (!qobject_cast<QLineEdit *>(c) && !qobject_cast<QComboBox *>(c) && !qobject_cast<QPushButton *>(c) &&
            !qobject_cast<QTableView *>(c))
            continue;
        if (c->parentWidget() != &w)
            continue; // the parts of a control (its own line edit, scroll bars)
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c);
        if (!iface || iface->text(QAccessible::Name).isEmpty())
            unnamed << c->objectName();
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u' ').toStdString();
    // The loop above would also pass if a button did not exist at all, so the three buttons are
    // looked up by name.
    for (const char *name : {"cmdUndo", "cmdExport", "cmdClose"})
        EXPECT_NE(w.findChild<QPushButton *>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.findChild<QLineEdit *>(QStringLiteral("txtSearch")))
                  ->text(QAccessible::Name),
              QStringLiteral("查找"));
}

// Two edits are chosen for undo, but one row has since been changed by someone else. The undo has
// to restore the first, leave the second alone and report both results in one message.
TEST_F(JournalWindowTest, UndoThroughTheViewsButtonRestoresAndReloads)
{
    auto view = itemView();
    ASSERT_TRUE(view->viewGrid().dataSource());
    editCell(*view, 0, 1, QStringLiteral("螺丝钉"));
    editCell(*view, 1, 2, QStringLiteral("21"));
    // This write goes straight to the database and leaves no journal entry. Row id 2 now holds 99,
    // while its entry says that 21 was written.
    exec("acc", "update Item set iQty = 99 where id = 2"); // someone else, after the edit
    view->refresh();
    // The view grid counts its heading rows too: its row 3 is the first data row, the same id 1
    // that is row 0 in the edit grid.
    ASSERT_EQ(view->viewGrid().textMatrix(3, 1), QStringLiteral("螺丝钉"));

    int shown = 0;
    // The seam passes a dialog to this callback instead of waiting for a user, and the returned
    // number becomes the dialog's result. The window lives only as long as the call, so everything
    // done with it happens in here.
    seam.onDialog = [&](QDialog &d) {
        auto *w = dynamic_cast<JournalWindow *>(&d);
        // A fatal assertion cannot be used in a lambda that returns int, hence the plain check
        // followed by a return.
        EXPECT_NE(w, nullptr);
        if (!w)
            return int(QDialog::Rejected);
        ++shown;
        std::vector<qint64> ids;
        for (const JournalEntry &e : w->shownEntries())
            ids.push_back(e.id);
        w->selectEntries(ids);
        EXPECT_EQ(w->selectedEntries().size(), 2u);
        // Brings up two messages through the seam: the question first, then the report. No answer
        // is queued, and the undo goes ahead.
        w->undoSelected();
        return int(QDialog::Accepted);
    };
    view->openJournal();
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(seam.messages.size(), 2u);
    EXPECT_EQ(seam.messages[0].buttons, ui::Buttons::YesNo);
    EXPECT_TRUE(seam.messages[0].text.startsWith(QStringLiteral("要撤销选中的 2 条修改吗？")))
        << seam.messages[0].text.toStdString();
    // Of the 2 chosen, 1 is undone. Row id 1 still holds 螺丝钉, the value its entry wrote, and goes
    // back to 螺丝; row id 2 holds 99 instead of 21, so overwriting it would lose the other person's
    // change.
    EXPECT_TRUE(seam.messages[1].text.startsWith(QStringLiteral("已撤销 1 条修改。"))) << seam.lastText().toStdString();
    EXPECT_TRUE(seam.messages[1].text.contains(QStringLiteral("又被修改过"))) << seam.lastText().toStdString();
    EXPECT_EQ(seam.messages[1].icon, ui::Icon::Exclamation);
    EXPECT_EQ(scalar("acc", "select cName from Item where id = 1"), QStringLiteral("螺丝"));
    EXPECT_EQ(scalar("acc", "select iQty from Item where id = 2"), QStringLiteral("99"));
    // The view shows its table's rows again.
    EXPECT_EQ(view->viewGrid().textMatrix(3, 1), QStringLiteral("螺丝"));

    // 否 to the question changes nothing.
    seam.messages.clear();
    // Queues the answer for the next question, replacing the go-ahead of the first part.
    seam.answers = {ui::Answer::No};
    JournalWindow w(t.journal, *session, QStringLiteral("Item"));
    // The list is newest first, so back() is the oldest entry, whatever the undo above has added
    // at the front.
    w.selectEntries({w.shownEntries().back().id});
    w.undoSelected();
    // Just the question appears: after 否 there is no report, and no outcome is stored either.
    EXPECT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(w.lastUndo().empty());
    // Nothing chosen: said so.
    w.selectEntries({});
    w.undoSelected();
    EXPECT_TRUE(seam.lastText().startsWith(QStringLiteral("请先在列表中选择"))) << seam.lastText().toStdString();
}

// Exports one of two entries and compares the file text, including the quoting of a value that
// holds both a comma and quotation marks.
TEST_F(JournalWindowTest, ExportWritesTheChosenEntriesAsCsv)
{
    auto view = itemView();
    ASSERT_TRUE(view->viewGrid().dataSource());
    editCell(*view, 0, 1, QStringLiteral("螺丝, \"钉\""));
    editCell(*view, 1, 2, QStringLiteral("21"));
    JournalWindow w(t.journal, *session, QStringLiteral("Item"));
    // Picks the older entry, the cName edit; the iQty edit must not reach the file.
    w.selectEntries({w.shownEntries().back().id});
    seam.onDialog = [&](QDialog &d) {
        auto &fd = dynamic_cast<QFileDialog &>(d);
        EXPECT_TRUE(fd.selectedNameFilter().startsWith(QStringLiteral("CSV"))) << "CSV is offered first";
        // The name is given without an ending, yet the file is read back as record.csv, so the
        // export has to supply the ending that fits the CSV filter.
        fd.selectFile(dir.filePath(QStringLiteral("record")));
        return int(QDialog::Accepted);
    };
    w.exportSelected();
    QFile f(dir.filePath(QStringLiteral("record.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << seam.lastText().toStdString();
    // A byte order mark would stick to the first heading and break the comparison, so it is taken
    // out before the text is split into lines.
    const QStringList lines = QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << lines.join(u'|').toStdString(); // header, the entry, the empty end
    EXPECT_EQ(lines[0], QStringLiteral("编号,时间,状态,服务器,数据库,数据表,定位,修改（修改前 → 修改后）"));
    EXPECT_TRUE(lines[1].startsWith(QString::number(w.shownEntries().back().id) + u',')) << lines[1].toStdString();
    // The change text contains a comma and quotation marks, so the field is enclosed in quotes and
    // each inner quote doubled: 螺丝, "钉" ends as 螺丝, ""钉"" followed by the closing quote.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",Item,id=1,\"cName: 螺丝 → 螺丝, \"\"钉\"\"\"")))
        << lines[1].toStdString();
    EXPECT_TRUE(seam.lastText().startsWith(QStringLiteral("已导出 1 行"))) << seam.lastText().toStdString();
}

// Covers the changes that do not come from the edit grid: scripts, the category list and the table
// properties. All are recorded; the two dictionary saves can be undone through the window, the
// script cannot.
TEST_F(JournalWindowTest, ScriptsAndDictionarySavesAreJournaled)
{
    auto view = itemView();
    ASSERT_TRUE(view->viewGrid().dataSource());
    // A reading script is not a change; one that changes data is recorded with its rows.
    scriptAnswers(QStringLiteral("select * from Item"));
    view->openScriptWindow();
    EXPECT_TRUE(t.journal.entries().empty());
    scriptAnswers(QStringLiteral("update Item set iQty = iQty + 1 where id < 3"));
    view->openScriptWindow();
    ASSERT_EQ(t.journal.entries().size(), 1u);
    JournalEntry script = t.journal.entries()[0];
    EXPECT_EQ(script.kind, JournalKind::Script);
    EXPECT_EQ(script.status, JournalStatus::Done);
    // The condition id < 3 meets ids 1 and 2, hence two rows.
    EXPECT_EQ(script.rows, 2);
    EXPECT_EQ(script.script, QStringLiteral("update Item set iQty = iQty + 1 where id < 3"));
    EXPECT_EQ(script.database, QStringLiteral("acc"));
    // A script the server rejects is marked failed.
    seam.messages.clear();
    scriptAnswers(QStringLiteral("update Nowhere set a = 1"));
    view->openScriptWindow();
    // The rejected script keeps its entry, now the newest, so the journal shows that it was tried.
    EXPECT_EQ(t.journal.entries()[0].status, JournalStatus::Failed);
    // 10 plus the 1 added by the first script; the failed one changed nothing.
    EXPECT_EQ(scalar("acc", "select iQty from Item where id = 1"), QStringLiteral("11"));

    // Category save and table properties save, both on the dictionary.
    {
        // Row 0 of this grid is the heading. Row 1 renames category 1, and row 3, the first one
        // after the two existing categories, adds category 9.
        CategoryEditor editor(session->dictionary.get());
        editor.grid().setTextMatrix(1, 1, QStringLiteral("系统表"));
        editor.grid().setTextMatrix(3, 0, QStringLiteral("9"));
        editor.grid().setTextMatrix(3, 1, QStringLiteral("新类"));
        editor.save();
    }
    ASSERT_EQ(scalar("dict", "select group_concat(ID || ':' || Type, '|') from [数据表分类]"),
              QStringLiteral("1:系统表|2:基础|9:新类"));
    {
        TablePropertiesEditor editor(session->dictionary.get(),
                                     {QStringLiteral("Item"), QStringLiteral("存货"), QStringLiteral("基础")});
        editor.show();
        editor.findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(QStringLiteral("存货档案"));
        editor.save();
    }
    ASSERT_EQ(scalar("dict", "select [表中文名] from [数据库表文档] where [表名] = 'Item'"),
              QStringLiteral("存货档案"));
    const std::vector<JournalEntry> entries = t.journal.entries();
    // Newest first: 0 is the properties save, 1 the category save, 2 the failed script and 3 the
    // script that ran. The indexes below rely on this order.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].kind, JournalKind::List);
    EXPECT_EQ(entries[1].table, QStringLiteral("数据表分类"));
    // The whole category list is saved as one entry, with its single changes joined by ；.
    EXPECT_EQ(journalChangeText(entries[1]), QStringLiteral("ID 1: 系统 → 系统表；新增 ID 9: 新类"));
    EXPECT_EQ(entries[0].kind, JournalKind::Row);
    EXPECT_EQ(entries[0].table, QStringLiteral("数据库表文档"));
    EXPECT_EQ(journalChangeText(entries[0]), QStringLiteral("表中文名: 存货 → 存货档案"));

    // Undo of both through the window; the script cannot be undone.
    JournalWindow w(t.journal, *session, QString());
    // The dictionary's entries are wanted together with those of the account set.
    w.findChild<QComboBox *>(QStringLiteral("cboAccount"))->setCurrentIndex(1); // 全部
    ASSERT_EQ(w.shownEntries().size(), 4u);
    w.selectEntries({entries[0].id, entries[1].id, entries[3].id});
    seam.messages.clear();
    w.undoSelected();
    // Outcomes come in the order of the chosen ids, so the script that ran is number 2. Its entry
    // keeps the statement and a row count but no old values to put back.
    ASSERT_EQ(w.lastUndo().size(), 3u);
    EXPECT_EQ(w.lastUndo()[0].result, UndoOutcome::Result::Undone) << w.lastUndo()[0].message.toStdString();
    EXPECT_EQ(w.lastUndo()[1].result, UndoOutcome::Result::Undone) << w.lastUndo()[1].message.toStdString();
    EXPECT_EQ(w.lastUndo()[2].result, UndoOutcome::Result::NotUndoable);
    EXPECT_TRUE(w.lastUndo()[2].message.contains(QStringLiteral("脚本"))) << w.lastUndo()[2].message.toStdString();
    EXPECT_EQ(scalar("dict", "select group_concat(ID || ':' || Type, '|') from [数据表分类]"),
              QStringLiteral("1:系统|2:基础"));
    EXPECT_EQ(scalar("dict", "select [表中文名] from [数据库表文档] where [表名] = 'Item'"), QStringLiteral("存货"));
    // The undos are entries of their own.
    const std::vector<JournalEntry> now = t.journal.entries();
    // Four earlier entries and one for each successful undo; the refused script adds none.
    ASSERT_EQ(now.size(), 6u);
    // The properties were undone first and the categories second, so the newest entry points back
    // to the category save.
    EXPECT_EQ(now[0].undoes, entries[1].id);
    EXPECT_EQ(now[0].kind, JournalKind::List);
    EXPECT_EQ(now[1].undoes, entries[0].id);
    EXPECT_EQ(now[1].status, JournalStatus::Done);
    // A list changed since is left alone.
    exec("dict", "insert into [数据表分类] values (5, '其他人加的')");
    // Tries to undo the undo. The list no longer equals what that entry left behind, since
    // category 5 has joined it, and writing the old list back would drop the newcomer.
    const std::vector<UndoOutcome> again =
        undoEntries(t.journal, {session->dictionary.get()}, {now[0].id}, categoryListWriter());
    EXPECT_EQ(again[0].result, UndoOutcome::Result::ChangedSince) << again[0].message.toStdString();
}

// Recording comes before changing: when no entry can be written, neither the row edit nor the
// script may reach the database.
TEST_F(JournalWindowTest, AJournalThatCannotBeWrittenRefusesEditsAndScripts)
{
    Journal broken;
    // On Linux, /proc is the kernel's own file system and no folder can be created in it, so
    // opening fails whatever rights the test runs with.
    EXPECT_FALSE(broken.open(QStringLiteral("/proc/norvane/journal.sqlite")));
    // Edits use the installed journal, not one handed to them, so installing this one is enough to
    // affect the view.
    Journal::install(&broken);
    auto view = itemView();
    ASSERT_TRUE(view->viewGrid().dataSource());
    view->toggleEditMode();
    EditGrid &g = view->editGrid();
    ASSERT_TRUE(g.model()->setData(g.model()->index(0, 1), QStringLiteral("unrecorded")));
    EXPECT_FALSE(g.submitPending());
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().contains(QStringLiteral("修改记录"))) << seam.lastText().toStdString();
    // The refused row stays pending, so the user's typing is not lost.
    EXPECT_EQ(g.gridModel().pendingRow(), 0) << "the edit is kept";
    EXPECT_EQ(scalar("acc", "select cName from Item where id = 1"), QStringLiteral("螺丝"));
    // Drops the pending edit, so that it cannot interfere with the script part.
    g.gridModel().cancelRow();

    seam.messages.clear();
    // Without a where clause this would set each iQty to 0, so the 10 read below is proof that it
    // never ran.
    scriptAnswers(QStringLiteral("update Item set iQty = 0"));
    view->openScriptWindow();
    ASSERT_FALSE(seam.messages.empty());
    EXPECT_TRUE(seam.messages[0].text.contains(QStringLiteral("修改记录"))) << seam.messages[0].text.toStdString();
    EXPECT_EQ(scalar("acc", "select iQty from Item where id = 1"), QStringLiteral("10")) << "the script did not run";
    // broken is a local variable, so the fixture's journal has to be installed again before it
    // goes out of scope.
    Journal::install(&t.journal);
}

TEST_F(JournalWindowTest, MenuItemAndViewButtonOpenIt)
{
    auto view = makeView();
    auto *button = view->findChild<QPushButton *>(QStringLiteral("cmdJournal"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("修改记录(&J)"));
    EXPECT_EQ(button->parentWidget()->objectName(), QStringLiteral("picToolBotton"));
    int windows = 0;
    seam.onDialog = [&](QDialog &d) {
        // The comparison adds 1 for a journal window and 0 for another dialog, so an unrelated
        // dialog would not be counted.
        windows += dynamic_cast<JournalWindow *>(&d) != nullptr;
        return int(QDialog::Rejected);
    };
    button->click();
    EXPECT_EQ(windows, 1);

    // The main window's 修改记录 opens it over its table view.
    MainWindow main(openSession());
    // The menu item works on the table view inside the main window, so the contents are loaded
    // before it is triggered.
    main.loadContents();
    QAction *item = main.findChild<QAction *>(QStringLiteral("mnuFileJournal"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(windows, 2);
}

} // namespace
