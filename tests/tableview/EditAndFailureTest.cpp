// Editing through the edit grid, failed loads, and the logo.

#include "db/Connection.h"
#include "db/ResultSet.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "session/Notice.h"
#include "session/Session.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"

#include <QLabel>
#include <QTest>
#include <QUrl>

using namespace nv;

namespace {

using EditMode = test::TableViewTest;

TEST_F(EditMode, LeavingEditModeShowsWhatTheDatabaseNowHolds)
{
    // The database keeps a mark of its own on every name written.
    exec("acc", "create trigger mark after update of cName on Item begin "
                "update Item set cName = new.cName || '#' where id = new.id and new.cName not like '%#'; end");
    auto view = makeView();
    view->setTableName(QStringLiteral("Item"));
    ASSERT_TRUE(view->loadTableData());
    view->toggleEditMode();
    EditGrid &edit = view->editGrid();
    ASSERT_TRUE(edit.model()->setData(edit.model()->index(0, 1), QStringLiteral("螺丝钉")));
    ASSERT_TRUE(
        edit.model()->setData(edit.model()->index(0, 2), QStringLiteral("15"))); // a field the view does not show
    edit.setCurrentIndex(edit.model()->index(1, 2));                             // leaving the row writes it
    EXPECT_EQ(scalar("acc", "select cName || iQty from Item where id = 1"), QStringLiteral("螺丝钉#15"));
    // A hidden column stays hidden, the rows are those of the database.
    FlexGrid &g = view->viewGrid();
    g.setColWidth(0, 0);
    const bool filterFresh = view->reloadPending();
    view->toggleEditMode();
    EXPECT_FALSE(view->isEditMode());
    EXPECT_EQ(g.textMatrix(3, 1), QStringLiteral("螺丝钉#"));
    EXPECT_EQ(g.textMatrix(4, 1), QStringLiteral("螺母"));
    EXPECT_EQ(g.rows(), 6);
    EXPECT_EQ(g.colWidth(0), 0);
    EXPECT_EQ(view->reloadPending(), filterFresh); // the filter dialog keeps its conditions
    // Nothing written this time: nothing read again.
    // Held, so that a result made after it cannot take its address.
    const std::shared_ptr<const ResultSet> shown = g.dataSource();
    view->toggleEditMode();
    view->toggleEditMode();
    EXPECT_EQ(g.dataSource().get(), shown.get());
    view->refresh();
    EXPECT_EQ(g.textMatrix(3, 1), QStringLiteral("螺丝钉#"));

    // Edits waiting in a row are written before a reload drops the result.
    view->toggleEditMode();
    ASSERT_TRUE(edit.model()->setData(edit.model()->index(2, 1), QStringLiteral("新垫片")));
    view->refresh();
    EXPECT_EQ(scalar("acc", "select cName from Item where id = 3"), QStringLiteral("新垫片#"));
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

TEST_F(EditMode, ConflictingEditIsReportedAndKept)
{
    auto view = makeView();
    view->setTableName(QStringLiteral("Item"));
    ASSERT_TRUE(view->loadTableData());
    view->toggleEditMode();
    exec("acc", "update Item set iQty = 99 where id = 2"); // someone else
    EditGrid &edit = view->editGrid();
    const int row = test::editRow(edit, QStringLiteral("2"));
    ASSERT_GE(row, 0);
    ASSERT_TRUE(edit.model()->setData(edit.model()->index(row, 2), QStringLiteral("25")));
    edit.setCurrentIndex(edit.model()->index(row, 2));
    edit.setCurrentIndex(edit.model()->index(0, 2));
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().startsWith(QStringLiteral("该行已被其他用户修改或删除，未能保存。")));
    // The way out is offered; 是 (the seam's answer) goes on editing.
    EXPECT_EQ(seam.messages[0].buttons, ui::Buttons::YesNo);
    EXPECT_TRUE(seam.lastText().contains(QStringLiteral("放弃您对这一行的修改"))) << seam.lastText().toStdString();
    EXPECT_EQ(edit.gridModel().pendingRow(), row);
    EXPECT_EQ(edit.currentIndex().row(), row);
    EXPECT_EQ(edit.model()->index(row, 2).data().toString(), QStringLiteral("25"));
    EXPECT_EQ(scalar("acc", "select iQty from Item where id = 2"), QStringLiteral("99"));

    // Leaving edit mode or reloading would lose the edit: both wait.
    view->toggleEditMode();
    EXPECT_TRUE(view->isEditMode());
    // Held, so that a result made after it cannot take its address.
    const std::shared_ptr<const ResultSet> before = view->viewGrid().dataSource();
    view->refresh();
    EXPECT_EQ(view->viewGrid().dataSource().get(), before.get());
    EXPECT_EQ(edit.gridModel().pendingRow(), row);
    // 否 drops the edit and reads the rows again: the other user's value shows.
    seam.answers = {ui::Answer::No};
    view->refresh();
    EXPECT_NE(view->viewGrid().dataSource().get(), before.get());
    EXPECT_EQ(edit.gridModel().pendingRow(), -1);
    EXPECT_EQ(
        view->editGrid().model()->index(test::editRow(view->editGrid(), QStringLiteral("2")), 2).data().toString(),
        QStringLiteral("99"));
    EXPECT_EQ(scalar("acc", "select iQty from Item where id = 2"), QStringLiteral("99"));
    view->toggleEditMode();
    EXPECT_FALSE(view->isEditMode());
}

TEST_F(EditMode, DroppingARefusedRowWhenLeavingItReadsTheRowsAgain)
{
    auto view = makeView();
    view->setTableName(QStringLiteral("Item"));
    ASSERT_TRUE(view->loadTableData());
    view->toggleEditMode();
    exec("acc", "update Item set iQty = 77 where id = 1"); // someone else
    EditGrid &edit = view->editGrid();
    const int row = test::editRow(edit, QStringLiteral("1"));
    ASSERT_TRUE(edit.model()->setData(edit.model()->index(row, 2), QStringLiteral("11")));
    edit.setCurrentIndex(edit.model()->index(row, 2));
    seam.answers = {ui::Answer::No};
    edit.setCurrentIndex(edit.model()->index(row == 0 ? 1 : 0, 2)); // leaving the row writes it
    QCoreApplication::processEvents();                              // the reload the choice asks for
    EXPECT_EQ(edit.gridModel().pendingRow(), -1);
    EXPECT_EQ(edit.model()->index(test::editRow(edit, QStringLiteral("1")), 2).data().toString(), QStringLiteral("77"));
    EXPECT_EQ(scalar("acc", "select iQty from Item where id = 1"), QStringLiteral("77"));
}

TEST_F(EditMode, TypeErrorKeepsTheEdit)
{
    // The check lets 5 and 6 in but turns -3 away, so the refusal comes from the database and not
    // from the grid.
    exec("acc", "create table Strict (id integer primary key, n integer not null check (n >= 0))");
    exec("acc", "insert into Strict values (1, 5), (2, 6)");
    auto view = makeView();
    view->setTableName(QStringLiteral("Strict"));
    ASSERT_TRUE(view->loadTableData());
    view->toggleEditMode();
    EditGrid &edit = view->editGrid();
    ASSERT_TRUE(edit.model()->setData(edit.model()->index(0, 1), QStringLiteral("-3")));
    EXPECT_FALSE(edit.submitPending());
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_FALSE(seam.lastText().isEmpty());
    EXPECT_EQ(edit.gridModel().pendingRow(), 0);
    EXPECT_EQ(scalar("acc", "select n from Strict where id = 1"), QStringLiteral("5"));
}

using LoadFailure = test::TableViewTest;

TEST_F(LoadFailure, ReportedThenTheNextLoadWorks)
{
    struct Case {
        const char *name;
        std::function<void(TableView &)> spoil, mend;
        const char *errorPart; // a piece of the database's message
        int headerCols;        // the columns the grid keeps: the table's from the dictionary
    };
    const std::vector<Case> cases = {
        {"missing table", [](TableView &v) { v.setTableName(QStringLiteral("Nowhere")); },
         [](TableView &v) { v.setTableName(QStringLiteral("Item")); }, "Nowhere", 0},
        {"rejected condition", [](TableView &v) { v.setCondition(QStringLiteral(" And (iQty >")); },
         [](TableView &v) { v.setCondition(QString()); }, "", 2},
        {"rejected script",
         [](TableView &v) {
             v.setMode(TableView::Mode::Script);
             v.setScript(QStringLiteral("select * from Gone"));
         },
         [](TableView &v) { v.setScript(QStringLiteral("select * from Item")); }, "Gone", 0},
        {"empty table name, empty condition",
         [](TableView &v) {
             v.setMode(TableView::Mode::Table);
             v.setTableName(QString());
             v.setCondition(QString());
         },
         [](TableView &v) { v.setTableName(QStringLiteral("Item")); }, "", 0},
        // The connection is opened again after the failure: nothing to mend.
        {"lost connection", [this](TableView &) { session->accountSet->close(); }, [](TableView &) {}, "", 2},
    };
    auto view = makeView();
    view->setTableName(QStringLiteral("Item"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seam.messages.clear();
        c.spoil(*view);
        EXPECT_FALSE(view->loadTableData());
        ASSERT_EQ(seam.messages.size(), 1u);
        const QString text = seam.lastText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("数据读取失败，请查看！\r\n"))) << text.toStdString();
        EXPECT_GT(text.size(), QStringLiteral("数据读取失败，请查看！\r\n").size());
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.errorPart))) << text.toStdString();
        EXPECT_EQ(seam.messages.back().icon, ui::Icon::Exclamation);
        const FlexGrid &g = view->viewGrid();
        EXPECT_EQ(g.cols(), c.headerCols);
        if (c.headerCols > 0) {
            EXPECT_EQ(g.textMatrix(1, 1), QStringLiteral("cName"));
        }
        EXPECT_FALSE(g.dataSource());
        EXPECT_FALSE(view->editGrid().dataSource());
        // Buttons still work on the empty grid.
        view->captionModeChosen();
        view->toggleEditMode();
        view->toggleEditMode();
        c.mend(*view);
        seam.messages.clear();
        view->refresh();
        EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
        EXPECT_EQ(g.rows(), 6);
        EXPECT_GE(g.cols(), 2);
    }
}

TEST_F(LoadFailure, ARefusedConditionLeavesTheColumnsOfTheLastLoadAndIsSetAside)
{
    // Plain has no dictionary entries: its columns come from its last load.
    auto view = makeView();
    view->setTableName(QStringLiteral("Plain"));
    ASSERT_TRUE(view->loadTableData());
    const FlexGrid &g = view->viewGrid();
    ASSERT_EQ(g.cols(), 2);
    seam.messages.clear();
    view->setCondition(QStringLiteral(" And (a >"));
    EXPECT_FALSE(view->loadTableData());
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().contains(QStringLiteral("过滤条件没有生效"))) << seam.lastText().toStdString();
    EXPECT_EQ(g.cols(), 2);
    EXPECT_EQ(g.fixedRows(), 3);
    EXPECT_FALSE(g.dataSource());
    EXPECT_TRUE(view->condition().isEmpty());
    EXPECT_FALSE(view->shownCondition().has_value()); // no rows on screen: any 查询 reloads
    // 刷新 reads the table, not the refused statement.
    seam.messages.clear();
    view->refresh();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(g.rows(), 4);
    EXPECT_EQ(view->shownCondition(), QString());
    // Another table that fails gets none of Plain's columns.
    view->setTableName(QStringLiteral("Nowhere"));
    seam.messages.clear();
    EXPECT_FALSE(view->loadTableData());
    EXPECT_EQ(g.cols(), 0);
}

TEST_F(LoadFailure, MissingDictionaryTableFailsTheLoad)
{
    exec("dict", "drop table [数据库字段文档]");
    auto view = makeView();
    ASSERT_EQ(seam.messages.size(), 1u);
    // The first load's table, which the user did not choose, is named.
    EXPECT_TRUE(seam.lastText().startsWith(QStringLiteral("数据读取失败，请查看！\r\n数据表“Accinformation”：")))
        << seam.lastText().toStdString();
    EXPECT_EQ(view->viewGrid().cols(), 0);
}

using logo = test::TableViewTest;

TEST_F(logo, ClickOpensTheVendorAddress)
{
    QList<QUrl> opened;
    // Takes the place of the real opener before the view is made, so the click starts no browser
    // and the address is only recorded.
    setShellOpener([&opened](const QUrl &u) {
        opened << u;
        return true;
    });
    auto view = makeView();
    auto *logo = view->findChild<QLabel *>(QStringLiteral("imgLogo"));
    ASSERT_NE(logo, nullptr);
    view->show();
    QTest::mouseClick(logo, Qt::LeftButton);
    // Removed before the checks and before opened goes out of scope, as the handler holds a
    // reference to it.
    setShellOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), QUrl(QStringLiteral("http://www.norvane.example")));
    EXPECT_TRUE(seam.messages.empty());
}

} // namespace
