// Delete and Ctrl+0 in the table view's edit grid are edits like typed ones:
// the row the user is on, the value meant (empty text, Null), written once
// through the row write and recorded in the journal.

#include "grid/EditGrid.h"
#include "grid/FindBar.h"
#include "journal/JournalFixture.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"

#include <QLineEdit>
#include <QTest>

using namespace nv;

namespace {

class GridKeysJournal : public test::TableViewTest {
protected:
    test::TestJournal t;
};

} // namespace

TEST_F(GridKeysJournal, DeleteAndCtrl0WriteTheRowTheUserIsOnOnce)
{
    auto view = makeView(); // Accinformation, keyed by cID
    view->resize(1000, 500);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->toggleEditMode();
    EditGrid &edit = view->editGrid();
    edit.setFocus();

    // Found by the find bar, then emptied with Delete.
    view->findBar().open();
    view->findBar().textBox()->insert(QString::fromUtf8("诺凡"));
    ASSERT_TRUE(view->findBar().findNext().found());
    edit.setFocus();
    ASSERT_EQ(edit.currentIndex().row(), 1);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClick(&edit, Qt::Key_Up); // leaving the row writes it
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(scalar("acc", "select cValue from Accinformation where cID = 'A02'"), "");
    EXPECT_EQ(scalar("acc", "select cValue from Accinformation where cID = 'A01'"), QString::fromUtf8("人民币"));
    EXPECT_EQ(scalar("acc", "select cValue from Accinformation where cID = 'A03'"), "2024-01-01");

    // Ctrl+0 on the third row's 项目名称.
    edit.setCurrentIndex(edit.model()->index(2, 2));
    QTest::keyClick(&edit, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(edit.model()->index(2, 2).data().toString(), "NULL");
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(scalar("acc", "select cName from Accinformation where cID = 'A03'"), "<null>");
    EXPECT_EQ(scalar("acc", "select cName from Accinformation where cID = 'A02'"), QString::fromUtf8("单位名称"));

    // Moving about, Delete on an empty cell and leaving edit mode write nothing more.
    edit.setCurrentIndex(edit.model()->index(1, 3));
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClick(&edit, Qt::Key_Down);
    QTest::keyClick(&edit, Qt::Key_Up);
    view->toggleEditMode();

    const std::vector<JournalEntry> entries = t.journal.entries();
    ASSERT_EQ(entries.size(), 2u);
    const JournalEntry &nulled = entries[0], &emptied = entries[1]; // newest first
    for (const JournalEntry *e : {&nulled, &emptied}) {
        EXPECT_EQ(e->status, JournalStatus::Done);
        EXPECT_EQ(e->table, "Accinformation");
        ASSERT_EQ(e->cellsOf(JournalCell::Role::Change).size(), 1u);
        ASSERT_EQ(e->cellsOf(JournalCell::Role::Key).size(), 1u);
    }
    const JournalCell &empty = *emptied.cellsOf(JournalCell::Role::Change)[0];
    EXPECT_EQ(emptied.cellsOf(JournalCell::Role::Key)[0]->before.toString(), "A02");
    EXPECT_EQ(empty.column, "cValue");
    EXPECT_EQ(empty.before.toString(), QString::fromUtf8("诺凡"));
    EXPECT_FALSE(empty.after.isNull());
    EXPECT_EQ(empty.after.toString(), "");
    const JournalCell &null = *nulled.cellsOf(JournalCell::Role::Change)[0];
    EXPECT_EQ(nulled.cellsOf(JournalCell::Role::Key)[0]->before.toString(), "A03");
    EXPECT_EQ(null.column, "cName");
    EXPECT_EQ(null.before.toString(), QString::fromUtf8("启用日期"));
    EXPECT_TRUE(null.after.isNull());
}
