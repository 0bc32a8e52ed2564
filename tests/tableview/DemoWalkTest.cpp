// The typical request on the demo installation: the default table with its
// captions, the picker, the filter, a header sort, an edit and a script.

#include "db/Connection.h"
#include "db/ResultSet.h"
#include "dictionary/TablePicker.h"
#include "filter/FilterDialog.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "session/Session.h"
#include "support/DemoInstall.h"
#include "support/TestSeam.h"
#include "tableview/ScriptWindow.h"
#include "tableview/TableView.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace nv;

namespace {

// Each test gets a login of its own, opened before it and dropped after it. A view is a local of
// the test, so it is gone before its session.
class DemoWalk : public test::DemoSuite<400, 40> {
protected:
    void SetUp() override { session = test::openDemoLogin(appFolder()); }
    void TearDown() override { session.reset(); }

    std::unique_ptr<Session> session;

    // Counts by a query of its own on the account set, so the grid is checked against the database
    // and not against itself. Without a record it gives -1, which no count(*) returns.
    qint64 count(const QString &sql)
    {
        ResultSet rs;
        rs.open(sql, session->accountSet.get());
        return rs.recordCount() ? rs.textAt(0, 0).toLongLong() : -1;
    }

    // Made with the fixture and so before SetUp: messages that reach the seam during the login are
    // recorded too.
    test::TestSeam seam;
};

// The steps build on one another and cannot change places: the filter's field and value choose
// what is edited, and the edited record is then missing from the script's result.
TEST_F(DemoWalk, TypicalRequest)
{
    TableView view(*session);
    ASSERT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    FlexGrid &g = view.viewGrid();
    EXPECT_EQ(view.tableName(), QStringLiteral("Accinformation"));
    // The three header rows (captions, field names, types) are not records.
    EXPECT_EQ(g.rows() - 3, count(QStringLiteral("select count(*) from Accinformation")));
    EXPECT_FALSE(g.textMatrix(0, 0).isEmpty());
    EXPECT_FALSE(g.textMatrix(1, 0).isEmpty());

    // 选择数据表: GL_accvouch.
    seam.onDialog = [](QDialog &d) {
        auto *picker = dynamic_cast<TablePicker *>(&d);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return int(QDialog::Rejected);
        FlexGrid &t = picker->grid();
        // Finds the table by its name in column 0, wherever the list has it. If it were not there,
        // the check of the table name after the picker would stop the test.
        for (int r = t.fixedRows(); r < t.rows(); ++r)
            if (t.textMatrix(r, 0) == QStringLiteral("GL_accvouch"))
                t.setRow(r);
        picker->chooseTable();
        return d.result();
    };
    view.openTablePicker();
    ASSERT_EQ(view.tableName(), QStringLiteral("GL_accvouch"));
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("lblTablename"))->text(),
              QStringLiteral("GL_accvouch--凭证及明细账"));
    const qint64 all = count(QStringLiteral("select count(*) from GL_accvouch"));
    EXPECT_EQ(g.rows() - 3, all);

    // 过滤: the first text column whose values differ, equal to the first record's value.
    int col = -1;
    // Row 2 has the type names and row 3 the first record, so the comparison starts at row 4. A
    // second value in the column makes sure that the filter leaves something out.
    for (int c = 0; c < g.cols() && col < 0; ++c) {
        if ((g.textMatrix(2, c) != QStringLiteral("nvarchar") && g.textMatrix(2, c) != QStringLiteral("varchar")) ||
            g.textMatrix(3, c).isEmpty())
            continue;
        for (int r = 4; r < g.rows() && col < 0; ++r)
            if (g.textMatrix(r, c) != g.textMatrix(3, c))
                col = c;
    }
    ASSERT_GE(col, 0);
    // Kept as copies, because the grid is loaded again by the filter and the script.
    const QString field = g.textMatrix(1, col), value = g.textMatrix(3, col);
    seam.onDialog = [col, value](QDialog &d) {
        auto *f = dynamic_cast<FilterDialog *>(&d);
        EXPECT_NE(f, nullptr);
        if (!f)
            return int(QDialog::Rejected);
        FlexGrid &list = f->conditionList();
        // Column 2 of the list holds the number of the grid column, which identifies the field.
        for (int r = 1; r < list.rows(); ++r)
            if (list.textMatrix(r, 2) == QString::number(col))
                list.setRow(r);
        f->conditionRowClicked();
        auto *op = f->findChild<QComboBox *>(QStringLiteral("cboText"));
        op->setCurrentIndex(0); // 等于
        // setCurrentIndex alone does not emit activated(), so the choice is announced by hand.
        emit op->activated(0);
        f->findChild<QLineEdit *>(QStringLiteral("txtText"))->setText(value);
        f->findChild<QPushButton *>(QStringLiteral("cmdAdd"))->click();
        f->findChild<QPushButton *>(QStringLiteral("cmdSearch"))->click();
        return int(QDialog::Accepted);
    };
    view.openFilter();
    ASSERT_FALSE(view.condition().isEmpty());
    // A quote within the value is doubled for the SQL literal: O'Neil becomes O''Neil.
    const qint64 filtered = count(QStringLiteral("select count(*) from GL_accvouch where %1 = '%2'")
                                      .arg(field, QString(value).replace(u'\'', QStringLiteral("''"))));
    EXPECT_EQ(g.rows() - 3, filtered);
    EXPECT_LT(filtered, all);
    for (int r = 3; r < g.rows(); ++r)
        ASSERT_EQ(g.textMatrix(r, col), value);

    // Header sort on the caption row.
    g.setMouseCell(0, 0);
    // The sort may change which record comes first. The edit below still fits, as every row left
    // by the filter has the same value in this column.
    view.viewGridDoubleClicked();
    EXPECT_TRUE(g.textMatrix(0, 0).endsWith(QStringLiteral("↓")));

    // Edit the first record's text column, written when the row is left.
    view.toggleEditMode();
    EditGrid &edit = view.editGrid();
    ASSERT_TRUE(edit.dataSource() && edit.dataSource()->isUpdatable());
    ASSERT_GE(edit.model()->rowCount(), 1);
    // This changes the row in the edit grid; the database gets it when edit mode is left.
    ASSERT_TRUE(edit.model()->setData(edit.model()->index(0, col), value + QStringLiteral("改")));
    view.toggleEditMode(); // leaving edit mode writes the row
    EXPECT_FALSE(view.isEditMode());
    // Exactly one record has the new value: the edit was written, and to no other row.
    EXPECT_EQ(count(QStringLiteral("select count(*) from GL_accvouch where %1 = '%2改'").arg(field, value)), 1);

    // 脚本: the pre-filled query in script mode, captions by field name.
    seam.onDialog = [](QDialog &d) {
        auto *w = dynamic_cast<ScriptWindow *>(&d);
        EXPECT_NE(w, nullptr);
        if (w)
            w->run();
        return d.result();
    };
    view.openScriptWindow();
    EXPECT_EQ(view.mode(), TableView::Mode::Script);
    // One fewer than before: the edited record no longer equals the filter's value, so 10 filtered
    // records would now be 9.
    EXPECT_EQ(g.rows() - 3, filtered - 1);
    EXPECT_EQ(g.textMatrix(1, col), field);
    EXPECT_NE(g.textMatrix(0, col), QStringLiteral("未定义"));
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

} // namespace
