/*
 * Drives an edit grid over a small SQLite table and checks when an edit reaches the database, when
 * it is held back, and what the user is told. Each test starts from a fresh file with three
 * records bound in id order, so grid row 0 is id 1. An edit first stays pending in the grid's
 * model, and moving the current cell to another row, or calling submitPending, tries to write it.
 * The tests then compare three places: the model for the pending text, the table through a
 * separate query, and the captured messages.
 */
#include "grid/EditGrid.h"
#include "db/Connection.h"
#include "db/DbTestSupport.h"
#include "db/ResultSet.h"
#include "support/EditGridSupport.h"
#include "support/TestSeam.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace nv;

namespace {

class EditGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The data serves several tests: id 2 has a Null name, and the check on qty lets a test
        // provoke a refused write with a number of 1000 or more.
        test::makeSqliteFile(dir.filePath("edit.sqlite"),
                             {"create table T (id int primary key, name nvarchar(20), qty int check (qty < 1000))",
                              "insert into T values (1, '北京', 10)", "insert into T values (2, null, 9)",
                              "insert into T values (3, 'abc', 100)"});
        conn.open(test::embeddedString(dir.path(), "edit"));
        test::bindEditable(grid, rs, conn, "select * from T order by id");
    }

    // Runs its own query instead of asking the grid, so a pending edit does not show here. A Null
    // comes back as "<null>", which keeps it apart from empty text.
    QString stored(const QString &sql)
    {
        ResultSet r;
        r.open(sql, &conn);
        const QVariant v = r.value(0);
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }

    QModelIndex at(int row, int col) { return grid.gridModel().index(row, col); }

    /// Types text into a cell through its editor, as the user does.
    void typeInto(int row, int col, const QString &text) { ASSERT_TRUE(test::typeIntoCell(grid, row, col, text)); }

    static void finishEditor() { test::finishCellEditor(); }

    QLineEdit *openEditor() { return test::openCellEditor(grid); }

    // Members are destroyed in reverse order: the grid goes before the result it shows, and the
    // connection before the directory holding its file.
    QTemporaryDir dir;
    Connection conn;
    std::shared_ptr<ResultSet> rs;
    test::TestSeam seam;
    EditGrid grid;
};

} // namespace

TEST_F(EditGridTest, ModelPassesTheTesterAndShowsFieldNamesAndNull)
{
    // In Warning mode the tester logs a broken model rule without failing the test; the
    // expectations below decide the result.
    QAbstractItemModelTester tester(&grid.gridModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EditGridModel &m = grid.gridModel();
    ASSERT_EQ(m.rowCount(), 3);
    ASSERT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "name");
    EXPECT_EQ(m.data(at(0, 1)).toString(), QString::fromUtf8("北京"));
    EXPECT_EQ(m.data(at(1, 1)).toString(), "NULL");
    // The displayed "NULL" could also be real text, so this role is what tells a Null cell apart.
    EXPECT_TRUE(m.data(at(1, 1), EditGridModel::IsNullRole).toBool());
    EXPECT_EQ(m.data(at(1, 1), Qt::EditRole).toString(), "");
    EXPECT_TRUE(m.flags(at(0, 0)) & Qt::ItemIsEditable);
    // Rebinding resets the model for the tester too.
    grid.setDataSource(rs);
    EXPECT_EQ(m.rowCount(), 3);
}

TEST_F(EditGridTest, LeavingTheRowWritesIt)
{
    typeInto(0, 1, QString::fromUtf8("天津"));
    EXPECT_EQ(grid.gridModel().pendingRow(), 0);
    EXPECT_EQ(stored("select name from T where id = 1"), QString::fromUtf8("北京")); // not yet
    EXPECT_EQ(grid.gridModel().data(at(0, 1)).toString(), QString::fromUtf8("天津"));
    grid.setCurrentIndex(at(2, 0));
    EXPECT_EQ(grid.gridModel().pendingRow(), -1);
    EXPECT_EQ(stored("select name from T where id = 1"), QString::fromUtf8("天津"));
    EXPECT_TRUE(seam.messages.empty());
}

TEST_F(EditGridTest, NullAndEmptyTextStayApart)
{
    // Opening and leaving the editor of a Null cell keeps it Null.
    grid.setCurrentIndex(at(1, 1));
    grid.edit(at(1, 1));
    QLineEdit *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // Return commits the editor with its text untouched. No row may become pending, or merely
    // looking into a Null cell would turn it into empty text.
    QTest::keyClick(editor, Qt::Key_Return);
    finishEditor();
    EXPECT_EQ(grid.gridModel().pendingRow(), -1);

    // Typing and erasing writes the empty text.
    typeInto(1, 1, "x");
    // Both edits are in the same row, so no write falls between them and only the final empty text
    // reaches the table.
    typeInto(1, 1, "");
    grid.setCurrentIndex(at(0, 0));
    EXPECT_EQ(stored("select coalesce(name, '<null>') from T where id = 2"), "");

    // Ctrl+0 makes a cell Null again.
    grid.setCurrentIndex(at(2, 1));
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(grid.gridModel().data(at(2, 1)).toString(), "NULL");
    grid.setCurrentIndex(at(0, 0));
    EXPECT_EQ(stored("select coalesce(name, '<null>') from T where id = 3"), "<null>");
}

TEST_F(EditGridTest, FailedWriteShowsMessageAndKeepsTheEdit)
{
    typeInto(2, 2, "5000"); // breaks the check constraint
    // The move triggers the write; since 5000 is refused, the grid returns to row 2 with the edit
    // still pending.
    grid.setCurrentIndex(at(0, 0));
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.messages[0].icon, ui::Icon::Exclamation);
    EXPECT_EQ(seam.messages[0].title, ui::AppTitle);
    EXPECT_FALSE(seam.messages[0].text.isEmpty());
    EXPECT_EQ(grid.currentIndex().row(), 2); // back on the row
    EXPECT_EQ(grid.gridModel().pendingRow(), 2);
    EXPECT_EQ(grid.gridModel().data(at(2, 2)).toString(), "5000");
    EXPECT_EQ(stored("select qty from T where id = 3"), "100");

    // Mended, the row is written on leaving it.
    typeInto(2, 2, "500");
    grid.setCurrentIndex(at(0, 0));
    // The messages are not cleared in between, so a count still at 1 means the second write raised
    // none.
    EXPECT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(stored("select qty from T where id = 3"), "500");
}

TEST_F(EditGridTest, ChangedBySomeoneElseIsReportedAndEscapeDropsTheEdit)
{
    typeInto(0, 2, "11");
    // The grid still holds 10 as the original qty while the table now has 12, so writing 11 must
    // be refused.
    conn.execute("update T set qty = 12 where id = 1"); // another user's write
    grid.setCurrentIndex(at(1, 0));
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(grid.gridModel().pendingRow(), -1);
    // With the edit dropped there is nothing to write, so this move succeeds and the other user's
    // 12 stays.
    grid.setCurrentIndex(at(1, 0));
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(stored("select qty from T where id = 1"), "12");
}

TEST_F(EditGridTest, HideColumnByIndexAndRebindShowsAll)
{
    grid.hideColumn(1);
    EXPECT_TRUE(grid.isColumnHidden(1));
    // Hidden columns do not survive a bind, even of the same result, so they must be hidden again
    // after it.
    grid.setDataSource(rs);
    EXPECT_FALSE(grid.isColumnHidden(1));
}

TEST_F(EditGridTest, SubmitPendingReportsFailure)
{
    typeInto(0, 2, "9999");
    EXPECT_FALSE(grid.submitPending());
    EXPECT_EQ(seam.messages.size(), 1u);
    grid.gridModel().cancelRow();
    // With nothing pending, submitting counts as success.
    EXPECT_TRUE(grid.submitPending());
}

TEST_F(EditGridTest, ResultsThatCannotBeWrittenAreReadOnly)
{
    auto counted = std::make_shared<ResultSet>();
    // A count belongs to no single table row, so the result opens but cannot be updated, even in
    // Editable mode.
    counted->open("select count(*) as n from T", &conn, ResultMode::Editable);
    ASSERT_FALSE(counted->isUpdatable());
    grid.setDataSource(counted);
    EXPECT_EQ(grid.gridModel().rowCount(), 1);
    EXPECT_FALSE(grid.gridModel().flags(at(0, 0)) & Qt::ItemIsEditable);
    // Called directly, without an editor, to show that the model itself refuses the change.
    EXPECT_FALSE(grid.gridModel().setData(at(0, 0), "5"));
    grid.setDataSource(nullptr);
    EXPECT_EQ(grid.gridModel().rowCount(), 0);
    EXPECT_EQ(grid.gridModel().columnCount(), 0);
}
