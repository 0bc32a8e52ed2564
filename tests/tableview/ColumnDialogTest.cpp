// The column dialog on the view grid and the edit grid's hidden columns after it.

#include "tableview/ColumnDialog.h"
#include "grid/CheckList.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"

#include <QComboBox>
#include <QPushButton>
#include <functional>

using namespace nv;

namespace {

// Works the dialog through the view, as a user would reach it, and keeps what its list showed on
// opening.
class ColumnDialogTest : public test::TableViewTest {
protected:
    /// Opens the dialog through the 设置 button; the function acts on it and gives the result.
    void openDialog(TableView &view, std::function<void(ColumnDialog &)> act)
    {
        seam.onDialog = [&view, act](QDialog &d) {
            // EXPECT and a return by hand, because ASSERT_* returns no value and cannot stand in a
            // lambda that gives an int.
            auto *dialog = dynamic_cast<ColumnDialog *>(&d);
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return int(QDialog::Rejected);
            EXPECT_EQ(dialog->viewGrid(), &view.viewGrid());
            // Filled before act runs, so the entries show the state the dialog opened with and not
            // what the test then ticks. The last character is the tick: "系统+" is shown, "系统-"
            // hidden.
            entries.clear();
            for (int i = 0; i < dialog->list().count(); ++i)
                entries << dialog->list().text(i) + (dialog->list().checked(i) ? "+" : "-");
            act(*dialog);
            // The code is whatever act left behind by confirming or by pressing a button.
            return d.result();
        };
        view.openColumnDialog();
    }
    // Widths of all columns in order, as text; "0" is a hidden column.
    static QStringList widths(const FlexGrid &g)
    {
        QStringList out;
        for (int c = 0; c < g.cols(); ++c)
            out << QString::number(g.colWidth(c));
        return out;
    }
    // Static, so that the handler lambda reaches it without capturing the fixture.
    static QStringList entries;
};
QStringList ColumnDialogTest::entries;

// Gives a function that clicks the named button. It serves as the whole act of openDialog or is
// called at once inside a longer one, as in press("cmdOK")(d). The inner lambda returns nothing,
// which is what lets it use ASSERT_NE.
auto press(const char *name)
{
    return [name](ColumnDialog &d) {
        auto *b = d.findChild<QPushButton *>(QString::fromUtf8(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    };
}

TEST_F(ColumnDialogTest, WindowAndControls)
{
    // No grid is needed, as only the window and its controls are looked at.
    ColumnDialog d(nullptr);
    EXPECT_EQ(d.objectName(), QStringLiteral("frmSetting"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("设置"));
    EXPECT_EQ(d.size(), QSize(twipsToPixels(5265), twipsToPixels(3240)));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(d.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Positions and sizes in twips. The list ends at 120 + 3615 = 3735 and the buttons start at
    // 3960, which leaves a gap of 225. The list has no caption, hence the null pointer.
    const struct {
        const char *name, *caption;
        int left, top, width, height;
    } controls[] = {{"lstHead", nullptr, 120, 120, 3615, 3000},
                    {"cmdSelAll", "全选(&A)", 3960, 120, 1125, 300},
                    {"cmdUnSelAll", "全不选(&Z)", 3960, 480, 1125, 300},
                    {"cmdOK", "确定(&Y)", 3960, 2400, 1125, 300},
                    {"cmdExit", "取消(&X)", 3960, 2760, 1125, 300}};
    for (const auto &c : controls) {
        SCOPED_TRACE(c.name);
        auto *w = d.findChild<QWidget *>(QString::fromUtf8(c.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(),
                  QRect(twipsToPixels(c.left), twipsToPixels(c.top), twipsToPixels(c.width), twipsToPixels(c.height)));
        if (c.caption) {
            EXPECT_EQ(qobject_cast<QPushButton *>(w)->text(), QString::fromUtf8(c.caption));
        }
    }
}

TEST_F(ColumnDialogTest, EntriesFollowTheCaptionMode)
{
    auto view = makeView();
    auto *box = view->findChild<QComboBox *>(QStringLiteral("cboZYW"));
    struct Case {
        const char *mode, *first;
    } cases[] = {{"中英文", "系统--cSysID+"}, {"中文", "系统+"}, {"英文", "cSysID+"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        box->setCurrentIndex(box->findText(QString::fromUtf8(c.mode)));
        // Called directly, because setCurrentIndex does not emit activated(), the signal of a
        // user's choice.
        view->captionModeChosen();
        openDialog(*view, press("cmdExit"));
        ASSERT_EQ(entries.size(), 4);
        EXPECT_EQ(entries[0], QString::fromUtf8(c.first));
    }
}

TEST_F(ColumnDialogTest, UntickingHidesInBothGrids)
{
    auto view = makeView();
    // The widths of the default table with nothing hidden, against which the later states are
    // compared.
    const QStringList fitted = widths(view->viewGrid());
    openDialog(*view, [](ColumnDialog &d) {
        d.list().setChecked(1, false);
        d.confirm();
    });
    QStringList expected = fitted;
    // Only column 1 may differ; the three others must come out exactly as they were fitted before.
    expected[1] = "0";
    EXPECT_EQ(widths(view->viewGrid()), expected); // ticked columns fitted again
    EXPECT_TRUE(view->editGrid().isColumnHidden(1));
    EXPECT_FALSE(view->editGrid().isColumnHidden(0));
    // The hidden column shows unticked next time, and a reload shows it again.
    openDialog(*view, press("cmdExit"));
    EXPECT_EQ(entries[1], QStringLiteral("编号--cID-"));
    view->refresh();
    EXPECT_EQ(widths(view->viewGrid()), fitted);
    EXPECT_FALSE(view->editGrid().isColumnHidden(1));
}

TEST_F(ColumnDialogTest, AllUntickedHidesEveryColumnAndSelectAllBringsThemBack)
{
    auto view = makeView();
    const QStringList fitted = widths(view->viewGrid());
    openDialog(*view, [](ColumnDialog &d) {
        // Both buttons are pressed in one opening of the dialog: the first changes the ticks, the
        // second applies them.
        press("cmdUnSelAll")(d);
        press("cmdOK")(d);
    });
    // Hidden columns stay in the grid with width 0, so the count is still four and the next dialog
    // can list them again.
    EXPECT_EQ(widths(view->viewGrid()), QStringList({"0", "0", "0", "0"}));
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(view->editGrid().isColumnHidden(c));
    openDialog(*view, [](ColumnDialog &d) {
        press("cmdSelAll")(d);
        press("cmdOK")(d);
    });
    EXPECT_EQ(widths(view->viewGrid()), fitted);
    for (int c = 0; c < 4; ++c)
        EXPECT_FALSE(view->editGrid().isColumnHidden(c)) << c;
    EXPECT_TRUE(seam.messages.empty());
}

TEST_F(ColumnDialogTest, CancelChangesNothing)
{
    auto view = makeView();
    // Hidden behind the dialog's back, so the edit grid can learn of it only from the
    // synchronisation that follows the dialog.
    view->viewGrid().setColWidth(2, 0);
    const QStringList before = widths(view->viewGrid());
    // Everything is unticked before cancelling: had the ticks been applied, all four widths would
    // be 0 and differ from the ones noted before.
    openDialog(*view, [](ColumnDialog &d) {
        press("cmdUnSelAll")(d);
        press("cmdExit")(d);
    });
    EXPECT_EQ(widths(view->viewGrid()), before);
    // The synchronisation still ran after the dialog.
    EXPECT_TRUE(view->editGrid().isColumnHidden(2));
}

TEST_F(ColumnDialogTest, MoreDictionaryFieldsThanResultFields)
{
    auto view = makeView();
    view->setTableName(QStringLiteral("Area")); // 4 entries, 2 fields
    ASSERT_TRUE(view->loadTableData());
    openDialog(*view, [](ColumnDialog &d) {
        // One column that both grids have and one that only the view grid has.
        d.list().setChecked(0, false);
        d.list().setChecked(3, false);
        press("cmdOK")(d);
    });
    // All four are ticked, since the entries were noted before the two were unticked. The list
    // follows the captions, so the two columns without data are in it as well.
    EXPECT_EQ(entries, QStringList({"地区编码--cCode+", "地区名称--cName+", "备注--cMemo+", "日期--dDate+"}));
    EXPECT_EQ(view->viewGrid().colWidth(0), 0);
    EXPECT_EQ(view->viewGrid().colWidth(3), 0);
    // The edit grid has two columns: the first is hidden, the sequence ends at column 3 without a message.
    EXPECT_TRUE(view->editGrid().isColumnHidden(0));
    EXPECT_FALSE(view->editGrid().isColumnHidden(1));
    EXPECT_TRUE(seam.messages.empty());
    // Called directly, the synchronisation tells by its result that it ended early; on the
    // dialog's path the same case passed without a message.
    EXPECT_FALSE(syncEditGrid(view->viewGrid(), view->editGrid()));
}

TEST_F(ColumnDialogTest, SortMarkShowsInTheEntry)
{
    auto view = makeView();
    FlexGrid &g = view->viewGrid();
    // Sets the cell the double-click handler looks at, without a real mouse event. Row 0 holds the
    // captions.
    g.setMouseCell(0, 2);
    view->viewGridDoubleClicked();
    // The mark becomes part of the caption text itself, which is how it gets into the dialog's
    // entry below.
    EXPECT_EQ(g.textMatrix(0, 2), QStringLiteral("项目名称↓"));
    EXPECT_EQ(g.textMatrix(3, 2), QStringLiteral("启用日期")); // descending in pinyin order: qi, dan, ben
    openDialog(*view, press("cmdExit"));
    EXPECT_EQ(entries[2], QStringLiteral("项目名称↓--cName+"));
    // A double-click on a record row does nothing.
    g.setMouseCell(4, 2);
    view->viewGridDoubleClicked();
    EXPECT_EQ(g.textMatrix(0, 2), QStringLiteral("项目名称↓"));
}

} // namespace
