/*
 * Drives the filter dialog through its real widgets, looked up by object name, and checks the
 * condition list, the editor on show, the messages raised and the SQL text handed back. The usual
 * path is: a view grid is given to the dialog, a click on a list row brings up the editor for that
 * column's type, the add button writes "[word]value" into the row's cell, and the search button
 * turns the filled cells into text that takeCondition() delivers. FilterDialogTest opens the
 * dialog with show(), while FilterReopen runs one dialog object through several modal openings to
 * check what survives between them. The grid has to be set before the dialog is shown.
 */
#include "filter/FilterDialog.h"
#include "filter/FilterFixture.h"
#include "grid/FlexGridView.h"
#include "settings/AppFolders.h"
#include "settings/Settings.h"
#include "support/TestSeam.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace nv;

namespace {

// Kept in ISO form because the condition cells hold dates that way. It is compared with the date
// an untouched picker supplies.
const QString Today = QDate::currentDate().toString(Qt::ISODate);

class FilterDialogTest : public ::testing::Test {
protected:
    // Stops short of open(), so a test can still change the grid or replace the dialog before the
    // columns are read.
    void SetUp() override
    {
        grid = makeGrid("中英文");
        dialog = std::make_unique<FilterDialog>();
    }

    // One column per kind the dialog has to tell apart, plus a hidden one. With cMemo (grid column
    // 4) left out, list rows 1 to 5 stand for grid columns 0, 1, 2, 3 and 5; the row numbers in
    // the tests below rely on this.
    static std::unique_ptr<FlexGrid> makeGrid(const QString &mode)
    {
        auto g = test::makeViewGrid({"客户编码", "数量", "日期", "金额", "备注", "名称"},
                                    {"cCusCode", "iQuantity", "dDate", "mMoney", "cMemo", "cName"},
                                    {"varchar", "int", "datetime", "money", "nvarchar", "nvarchar"},
                                    {{"C001", "5", "2024-01-02", "1.5", "m", "甲"}}, mode);
        // Zero width is how a column is hidden, and hidden columns get no row in the condition
        // list.
        g->setColWidth(4, 0);
        return g;
    }

    void open()
    {
        dialog->setViewGrid(grid.get());
        dialog->show();
    }

    // Uses EXPECT because ASSERT needs a function returning void. After a failure the name is
    // reported and the null pointer still goes back to the caller.
    template <typename T> T *w(const char *name) const
    {
        T *found = dialog->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Row 0 holds the headings, so conditions start at row 1; column 1 is the condition text.
    QString cell(int row) const { return dialog->conditionList().textMatrix(row, 1); }
    /// Which editor frame shows: "number", "date", "text", "" or "several".
    QString visibleEditor() const
    {
        // Asks isHidden() and not isVisible(): a frame counts as shown by its own state, even
        // while the dialog around it is not on screen. No frame at all gives an empty string.
        QStringList shown;
        if (!w<QGroupBox>("fraNumber")->isHidden())
            shown << "number";
        if (!w<QGroupBox>("fraDate")->isHidden())
            shown << "date";
        if (!w<QGroupBox>("fraText")->isHidden())
            shown << "text";
        return shown.size() > 1 ? QStringLiteral("several") : shown.join(QString());
    }
    void add() { w<QPushButton>("cmdAdd")->click(); }

    /// What the table view keeps of the dialog's answers.
    QString condition;
    // Overwrites the kept text when the dialog has an answer and leaves it alone otherwise. An
    // answer that is present but empty therefore clears the old condition, while cancelling keeps
    // it.
    const QString &viewCondition()
    {
        if (auto c = dialog->takeCondition())
            condition = *c;
        return condition;
    }
    // Declared before the dialog so that it is destroyed after it; the dialog is handed a raw
    // pointer to this grid.
    std::unique_ptr<FlexGrid> grid;
    std::unique_ptr<FilterDialog> dialog;
    test::TestSeam seam;
};

TEST_F(FilterDialogTest, WindowControlsAndCaptions)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("过滤"));
    // Expected sizes go through twipsToPixels() as well, so the checks do not depend on a fixed
    // pixel scale.
    EXPECT_EQ(dialog->size(), QSize(twipsToPixels(8175), twipsToPixels(3885)));
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
    const std::pair<const char *, const char *> buttons[] = {{"cmdAdd", "增加(&A)"},
                                                             {"cmdDelete", "删除(&E)"},
                                                             {"cmdClear", "清空条件(&C)"},
                                                             {"cmdSearch", "查询(&F)"},
                                                             {"cmdEixt", "取消(&X)"}};
    for (const auto &[name, caption] : buttons)
        EXPECT_EQ(w<QPushButton>(name)->text(), QString::fromUtf8(caption)) << name;
    EXPECT_EQ(w<QGroupBox>("fraNumber")->title(), QStringLiteral("数字"));
    EXPECT_EQ(w<QGroupBox>("fraDate")->title(), QStringLiteral("时间"));
    EXPECT_EQ(w<QGroupBox>("fraText")->title(), QStringLiteral("文本"));
    EXPECT_EQ(w<QLabel>("labNumber")->text(), QStringLiteral("--"));
    EXPECT_EQ(w<QLabel>("labDate")->text(), QStringLiteral("--"));
    // Order matters as much as wording, since other tests choose by index: number item 6 is 在...范围
    // and 8 is 不为空, date item 2 is 在...之间, text item 2 is 包含.
    auto items = [](QComboBox *box) {
        QStringList l;
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    };
    // The designed items first (their order is their item data), then the
    // words every kind takes: 为空 and 不为空; text also 开头是 and 结尾是.
    EXPECT_EQ(items(w<QComboBox>("cboNumber")),
              QStringList({"等于", "大于", "小于", "大于等于", "小于等于", "不等于", "在...范围", "为空", "不为空"}));
    EXPECT_EQ(items(w<QComboBox>("cboDate")), QStringList({"等于", "不等于", "在...之间", "为空", "不为空"}));
    EXPECT_EQ(items(w<QComboBox>("cboText")),
              QStringList({"等于", "不等于", "包含", "开头是", "结尾是", "为空", "不为空"}));
    // Being editable, the boxes accept words outside their lists, which is why adding has to cope
    // with unknown words.
    for (const char *box : {"cboNumber", "cboDate", "cboText"})
        EXPECT_TRUE(w<QComboBox>(box)->isEditable()) << box;
    EXPECT_EQ(w<FlexGridView>("grdCondition")->size(), QSize(twipsToPixels(5055), twipsToPixels(3135)));
    for (const char *name :
         {"grdCondition", "cboNumber", "txtNum1", "txtNum2", "cboDate", "date1", "date2", "cboText", "txtText"})
        EXPECT_FALSE(w<QWidget>(name)->accessibleName().isEmpty()) << name;
}

TEST_F(FilterDialogTest, ListCaptionsFollowTheCaptionMode)
{
    // The mode decides which heading rows of the grid are visible: one visible row gives its text
    // alone, two are joined with "--". 备注 is missing from the expected captions because its column
    // is hidden; the money column is listed although it has no editor.
    const std::pair<const char *, QStringList> cases[] = {
        {"中文", {"客户编码", "数量", "日期", "金额", "名称"}},
        {"英文", {"cCusCode", "iQuantity", "dDate", "mMoney", "cName"}},
        {"中英文", {"客户编码--cCusCode", "数量--iQuantity", "日期--dDate", "金额--mMoney", "名称--cName"}},
    };
    for (const auto &[mode, captions] : cases) {
        SCOPED_TRACE(mode);
        grid = makeGrid(QString::fromUtf8(mode));
        // A fresh dialog for each mode, because one that has been opened before may keep the list
        // it built from the earlier grid.
        dialog = std::make_unique<FilterDialog>();
        open();
        const FlexGrid &list = dialog->conditionList();
        // The heading row plus five visible columns.
        ASSERT_EQ(list.rows(), 6);
        EXPECT_EQ(list.fixedRows(), 1);
        EXPECT_EQ(list.cols(), 3);
        EXPECT_EQ(list.textMatrix(0, 0), QStringLiteral("列名"));
        EXPECT_EQ(list.textMatrix(0, 1), QStringLiteral("条件"));
        EXPECT_EQ(list.textMatrix(0, 2), QStringLiteral("列位置"));
        EXPECT_EQ(list.colWidth(0), 2000);
        EXPECT_EQ(list.colWidth(1), 2500);
        // The third column carries the grid column index for the program and is kept from the user
        // by its zero width.
        EXPECT_EQ(list.colWidth(2), 0);
        QStringList got, indexes;
        for (int r = 1; r < list.rows(); ++r) {
            got << list.textMatrix(r, 0);
            indexes << list.textMatrix(r, 2);
            EXPECT_TRUE(list.textMatrix(r, 1).isEmpty());
        }
        EXPECT_EQ(got, captions);
        // Zero-based grid columns, so the jump from 3 to 5 marks the hidden cMemo. Row number
        // minus one would give the wrong column for the last entry.
        EXPECT_EQ(indexes, QStringList({"0", "1", "2", "3", "5"}));
        // The first column is selected on opening, and its text editor is already up without a
        // click.
        EXPECT_EQ(list.row(), 1);
        EXPECT_EQ(visibleEditor(), QStringLiteral("text"));
    }
}

TEST_F(FilterDialogTest, SortMarkStaysInCaption)
{
    // The arrow is part of the caption text in the grid, so it is expected before the "--" and not
    // stripped.
    grid->setTextMatrix(0, 0, QStringLiteral("客户编码\u2193"));
    open();
    EXPECT_EQ(dialog->conditionList().textMatrix(1, 0), QStringLiteral("客户编码\u2193--cCusCode"));
}

TEST_F(FilterDialogTest, AllColumnsHiddenGivesOnlyAPlaceholder)
{
    for (int c = 0; c < grid->cols(); ++c)
        grid->setColWidth(c, 0);
    open();
    const FlexGrid &list = dialog->conditionList();
    // The heading plus one row of zero height, which keeps a row below the fixed one when there is
    // no column to offer.
    ASSERT_EQ(list.rows(), 2);
    EXPECT_EQ(list.rowHeight(1), 0);
    EXPECT_EQ(visibleEditor(), QString());
    // With no editor on show, adding does nothing and raises no message; searching then yields an
    // empty condition.
    add();
    EXPECT_TRUE(cell(1).isEmpty());
    w<QPushButton>("cmdSearch")->click();
    EXPECT_TRUE(viewCondition().isEmpty());
    EXPECT_TRUE(seam.messages.empty());
}

TEST_F(FilterDialogTest, EditorPerColumnKind)
{
    open();
    // Row 4 is the money column, which has no editor. Row 5 follows it to show that an editor
    // comes back after a column without one.
    const std::pair<int, const char *> cases[] = {{1, "text"}, {2, "number"}, {3, "date"}, {4, ""}, {5, "text"}};
    for (const auto &[row, kind] : cases) {
        SCOPED_TRACE(row);
        test::clickListRow(*dialog, row);
        EXPECT_EQ(visibleEditor(), QString::fromLatin1(kind));
    }
    // A number row without a stored condition starts at the first word, 等于, with the second box
    // and the dash hidden. The date row below behaves the same and starts at the current day.
    test::clickListRow(*dialog, 2);
    EXPECT_EQ(w<QComboBox>("cboNumber")->currentText(), QStringLiteral("等于"));
    EXPECT_TRUE(w<QLineEdit>("txtNum2")->isHidden());
    EXPECT_TRUE(w<QLabel>("labNumber")->isHidden());
    test::clickListRow(*dialog, 3);
    EXPECT_EQ(w<QDateEdit>("date1")->date(), QDate::currentDate());
    EXPECT_TRUE(w<QDateEdit>("date2")->isHidden());
    EXPECT_TRUE(w<QLabel>("labDate")->isHidden());
}

TEST_F(FilterDialogTest, ColumnWithoutAnEditorSaysSoWhereTheEditorsStand)
{
    open();
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("labNoEditor"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("不能对这种类型的列设置条件。"));
    EXPECT_EQ(label->accessibleName(), label->text());
    // geometry() is relative to the parent widget, so the comparison relies on the label and the
    // frame having the same parent.
    EXPECT_TRUE(w<QGroupBox>("fraNumber")->geometry().contains(label->geometry()));
    // The cases enter row 4 twice and leave it twice, so the sentence must both appear and
    // disappear again. Row 4 also comes first, before a click has brought up any other editor.
    struct Case {
        int row;
        const char *editor;
        bool sentence;
    } cases[] = {{4, "", true}, {1, "text", false}, {4, "", true}, {2, "number", false}, {3, "date", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        test::clickListRow(*dialog, c.row);
        EXPECT_EQ(visibleEditor(), QString::fromLatin1(c.editor));
        EXPECT_EQ(label->isVisible(), c.sentence);
    }
    test::clickListRow(*dialog, 4); // money: no condition can be added
    add();
    EXPECT_TRUE(cell(4).isEmpty());
    dialog->close();
    // isHidden() is true for a label hidden in its own right; a closed parent alone would not make
    // it so.
    EXPECT_TRUE(label->isHidden());
}

// In "2026-12-24" the year covers cursor positions 0 to 4, the month 5 to 7 and the day 8 to 10.
// Typed digits replace the whole section wherever the cursor stands in it: "2031" at position 3
// gives 2031-12-24. Digits left over run on into the next section, so "202311" typed at 0 fills
// the year with 2023 and the month with 11.
TEST_F(FilterDialogTest, DigitsTypedIntoADateBoxReplaceTheSectionOfTheCursor)
{
    open();
    test::clickListRow(*dialog, 3);
    auto *picker = w<QDateEdit>("date1");
    // The line edit inside the picker is needed for placing the cursor at an exact character.
    auto *edit = picker->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    struct Case {
        const char *name;
        int cursor; // in "2026-12-24"; -1: the year section selected
        const char *keys;
        QDate want;
    } cases[] = {
        {"year selected", -1, "2023", QDate(2023, 12, 24)},
        {"cursor before the year", 0, "2023", QDate(2023, 12, 24)},
        {"cursor inside the year", 2, "1999", QDate(1999, 12, 24)},
        {"cursor before the last digit of the year", 3, "2031", QDate(2031, 12, 24)},
        {"month", 5, "05", QDate(2026, 5, 24)},
        {"one digit month", 6, "7", QDate(2026, 7, 24)},
        {"day", 9, "09", QDate(2026, 12, 9)},
        {"year then month", 0, "202311", QDate(2023, 11, 24)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same date, because the expected value also checks that the
        // sections not typed into stay as they were.
        picker->setDate(QDate(2026, 12, 24));
        if (c.cursor < 0) {
            picker->setSelectedSection(QDateTimeEdit::YearSection);
        } else {
            // A selection left from the previous case would be replaced by the typing, and the
            // case would no longer test a bare cursor.
            edit->deselect();
            edit->setCursorPosition(c.cursor);
        }
        QTest::keyClicks(picker, QString::fromLatin1(c.keys));
        QTest::keyClick(picker, Qt::Key_Tab); // leaving the box ends the typing
        EXPECT_EQ(picker->date(), c.want);
    }
    // A click into the year, then typing: the condition takes the typed date.
    picker->setDate(QDate(2026, 12, 24));
    // Aims three pixels past the width of "20", which puts the cursor inside the year and not at
    // its edge.
    QTest::mouseClick(edit, Qt::LeftButton, {},
                      QPoint(edit->fontMetrics().horizontalAdvance("20") + 3, edit->height() / 2));
    QTest::keyClicks(picker, "2023");
    // No Tab comes first here: click() called from code does not move the focus, so the date must
    // be taken while the typing is still open.
    add();
    EXPECT_EQ(cell(3), QStringLiteral("[等于]2023-12-24"));
}

TEST_F(FilterDialogTest, KeysMovingTheRowShowItsEditor)
{
    // The row can change without a mouse click, so the editor has to follow the list's current
    // row. Reloading it on a key that leaves the row alone would wipe the "4" typed below, which
    // is not yet stored in the cell.
    open();
    test::clickListRow(*dialog, 1);
    auto *list = w<FlexGridView>("grdCondition");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(dialog->conditionList().row(), 2);
    EXPECT_EQ(visibleEditor(), QStringLiteral("number"));
    w<QLineEdit>("txtNum1")->setText("4");
    QTest::keyClick(list, Qt::Key_Right); // same row: the input stays
    EXPECT_EQ(w<QLineEdit>("txtNum1")->text(), QStringLiteral("4"));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(visibleEditor(), QStringLiteral("date"));
}

TEST_F(FilterDialogTest, NumberRangeStoredAndShownAgain)
{
    open();
    test::clickListRow(*dialog, 2);
    // Choosing the range word is what brings up the second box and the dash.
    test::chooseItem(w<QComboBox>("cboNumber"), 6);
    EXPECT_FALSE(w<QLineEdit>("txtNum2")->isHidden());
    EXPECT_FALSE(w<QLabel>("labNumber")->isHidden());
    w<QLineEdit>("txtNum1")->setText("10");
    w<QLineEdit>("txtNum2")->setText("20");
    add();
    EXPECT_EQ(cell(2), QStringLiteral("[在...范围]10--20"));

    // Going to another row and back forces the editor to be filled from the cell: "[在...范围]10--20"
    // is split into its word and the two numbers again.
    test::clickListRow(*dialog, 1);
    test::clickListRow(*dialog, 2);
    EXPECT_EQ(w<QComboBox>("cboNumber")->currentText(), QStringLiteral("在...范围"));
    EXPECT_EQ(w<QLineEdit>("txtNum1")->text(), QStringLiteral("10"));
    EXPECT_EQ(w<QLineEdit>("txtNum2")->text(), QStringLiteral("20"));
    EXPECT_FALSE(w<QLineEdit>("txtNum2")->isHidden());
    EXPECT_FALSE(w<QLabel>("labNumber")->isHidden());
}

// A typed word does not raise the signal that a choice from the list does, so the second box stays
// up and its number is stored too. When the row is shown again, the "--" in "[等于]10--20" brings
// the second box back although the word is 等于.
TEST_F(FilterDialogTest, SecondBoxFollowsTheStoredValueNotTheWord)
{
    open();
    test::clickListRow(*dialog, 2);
    test::chooseItem(w<QComboBox>("cboNumber"), 6);
    w<QLineEdit>("txtNum1")->setText("10");
    w<QLineEdit>("txtNum2")->setText("20");
    test::typeWord(w<QComboBox>("cboNumber"), "等于"); // typing alone leaves the second box up
    EXPECT_FALSE(w<QLineEdit>("txtNum2")->isHidden());
    add();
    EXPECT_EQ(cell(2), QStringLiteral("[等于]10--20"));
    test::clickListRow(*dialog, 2);
    EXPECT_EQ(w<QComboBox>("cboNumber")->currentText(), QStringLiteral("等于"));
    EXPECT_FALSE(w<QLineEdit>("txtNum2")->isHidden());
}

// The counterpart to typing the word: choosing 等于 from the list hides the second box, and a hidden
// box adds nothing to the condition even though it still holds "20".
TEST_F(FilterDialogTest, BackToEqualsStoresTheFirstNumberOnly)
{
    open();
    test::clickListRow(*dialog, 2);
    test::chooseItem(w<QComboBox>("cboNumber"), 6);
    w<QLineEdit>("txtNum1")->setText("10");
    w<QLineEdit>("txtNum2")->setText("20");
    test::chooseItem(w<QComboBox>("cboNumber"), 0);
    EXPECT_TRUE(w<QLineEdit>("txtNum2")->isHidden());
    EXPECT_EQ(w<QLineEdit>("txtNum2")->text(), QStringLiteral("20")); // hidden, not emptied
    add();
    EXPECT_EQ(cell(2), QStringLiteral("[等于]10"));
}

TEST_F(FilterDialogTest, TextValueTrimmedAndShownAgain)
{
    open();
    test::clickListRow(*dialog, 1);
    w<QLineEdit>("txtText")->setText("  abc ");
    add();
    EXPECT_EQ(cell(1), QStringLiteral("[等于]abc"));

    test::clickListRow(*dialog, 5);
    // A value of blanks alone trims to nothing, so no condition is stored, and no message appears
    // either.
    w<QLineEdit>("txtText")->setText("   ");
    add();
    EXPECT_TRUE(cell(5).isEmpty());
    test::chooseItem(w<QComboBox>("cboText"), 2);
    w<QLineEdit>("txtText")->setText("abc");
    add();
    EXPECT_EQ(cell(5), QStringLiteral("[包含]abc"));

    test::clickListRow(*dialog, 1);
    test::clickListRow(*dialog, 5);
    EXPECT_EQ(w<QComboBox>("cboText")->currentText(), QStringLiteral("包含"));
    EXPECT_EQ(w<QLineEdit>("txtText")->text(), QStringLiteral("abc"));
    EXPECT_TRUE(seam.messages.empty());
}

TEST_F(FilterDialogTest, DateConditionsInIsoForm)
{
    open();
    test::clickListRow(*dialog, 3);
    add(); // the picker always holds a date
    EXPECT_EQ(cell(3), QStringLiteral("[等于]") + Today);

    // Item 2 is the range word of the date box; the second picker shows once it is chosen.
    test::chooseItem(w<QComboBox>("cboDate"), 2);
    EXPECT_FALSE(w<QDateEdit>("date2")->isHidden());
    w<QDateEdit>("date1")->setDate(QDate(2024, 2, 1));
    w<QDateEdit>("date2")->setDate(QDate(2024, 3, 31));
    add();
    EXPECT_EQ(cell(3), QStringLiteral("[在...之间]2024-02-01--2024-03-31"));

    test::clickListRow(*dialog, 1);
    test::clickListRow(*dialog, 3);
    EXPECT_EQ(w<QComboBox>("cboDate")->currentText(), QStringLiteral("在...之间"));
    EXPECT_EQ(w<QDateEdit>("date1")->date(), QDate(2024, 2, 1));
    EXPECT_EQ(w<QDateEdit>("date2")->date(), QDate(2024, 3, 31));
    EXPECT_FALSE(w<QDateEdit>("date2")->isHidden());

    w<QPushButton>("cmdSearch")->click();
    // Each condition is written as " And (...)" with its leading space, so several can be joined
    // by plain concatenation. Dates are quoted in ISO form.
    EXPECT_EQ(viewCondition(), QStringLiteral(" And (dDate Between '2024-02-01' And '2024-03-31')"));
}

TEST_F(FilterDialogTest, DeleteAndClear)
{
    open();
    test::clickListRow(*dialog, 1);
    w<QLineEdit>("txtText")->setText("C001");
    add();
    test::clickListRow(*dialog, 2);
    w<QLineEdit>("txtNum1")->setText("5");
    add();
    EXPECT_EQ(cell(2), QStringLiteral("[等于]5"));

    // Deleting acts on the current row alone; the number condition in row 2 must survive it.
    test::clickListRow(*dialog, 1);
    w<QPushButton>("cmdDelete")->click();
    EXPECT_TRUE(cell(1).isEmpty());
    EXPECT_EQ(cell(2), QStringLiteral("[等于]5"));

    // A marker standing for an earlier answer. Clearing empties the cells but is not an answer in
    // itself, so takeCondition() has nothing to give and the marker is still there at the end.
    condition = " And (x=1)";
    test::clickListRow(*dialog, 2);
    w<QLineEdit>("txtNum1")->setText("7");
    w<QPushButton>("cmdClear")->click();
    for (int r = 1; r < dialog->conditionList().rows(); ++r)
        EXPECT_TRUE(cell(r).isEmpty()) << r;
    EXPECT_EQ(w<QLineEdit>("txtNum1")->text(), QStringLiteral("7")); // the editor is not reset
    EXPECT_EQ(viewCondition(), QStringLiteral(" And (x=1)"));
}

TEST_F(FilterDialogTest, SearchBuildsTheConditionText)
{
    open();
    test::clickListRow(*dialog, 1);
    w<QLineEdit>("txtText")->setText("C001");
    add();
    test::clickListRow(*dialog, 2);
    test::chooseItem(w<QComboBox>("cboNumber"), 1);
    w<QLineEdit>("txtNum1")->setText("10");
    add();
    w<QPushButton>("cmdSearch")->click();
    // Conditions follow the order of the list, and the column type decides the quoting: the
    // varchar value is quoted, the int value is not.
    EXPECT_EQ(viewCondition(), QStringLiteral(" And (cCusCode='C001') And (iQuantity>10)"));
    EXPECT_TRUE(dialog->isHidden());
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
}

TEST_F(FilterDialogTest, OpenCasesRefusedWithAMessage)
{
    open();
    struct Case {
        const char *name;
        int item; // -1: type the word instead
        const char *word;
        const char *first, *second;
    };
    // Both halves of a range are required, and a word must belong to the box it is typed in:
    // 在...之间 is the range word for dates, while numbers use 在...范围.
    const Case cases[] = {
        {"range without second", 6, "", "10", ""},
        {"range without first", 6, "", "", "20"},
        {"unknown word", -1, "约等于", "10", ""},
        {"typed range word without second box", -1, "在...之间", "10", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::clickListRow(*dialog, 2);
        if (c.item >= 0)
            test::chooseItem(w<QComboBox>("cboNumber"), c.item);
        else
            test::typeWord(w<QComboBox>("cboNumber"), QString::fromUtf8(c.word));
        w<QLineEdit>("txtNum1")->setText(QString::fromUtf8(c.first));
        w<QLineEdit>("txtNum2")->setText(QString::fromUtf8(c.second));
        // Messages pile up over the cases, so the growth by exactly one is checked and not the
        // total.
        const size_t before = seam.messages.size();
        add();
        ASSERT_EQ(seam.messages.size(), before + 1);
        EXPECT_EQ(seam.messages.back().icon, ui::Icon::Exclamation);
        EXPECT_EQ(seam.messages.back().title, QStringLiteral("Norvane"));
        // A refused condition leaves the cell empty, which also gives the next case a clean row to
        // start from.
        EXPECT_TRUE(cell(2).isEmpty());
        EXPECT_EQ(w<QLineEdit>("txtNum1")->text(), QString::fromUtf8(c.first)); // input kept
    }
    test::clickListRow(*dialog, 1);
    test::typeWord(w<QComboBox>("cboText"), "像");
    w<QLineEdit>("txtText")->setText("abc");
    add();
    EXPECT_TRUE(cell(1).isEmpty());
    // The message for an unknown word quotes that word.
    EXPECT_TRUE(seam.lastText().contains(QStringLiteral("像")));
}

// The table view's way of opening the dialog: keep one object, give it the view grid,
// show it modally; a raised m_reload makes a new one.
class FilterReopen : public FilterDialogTest {
protected:
    // Runs one modal opening: ui::execModal() reaches the onDialog hook, where whileOpen acts and
    // checks and closeWith then ends the dialog. The result is read last because closing is what
    // sets it. setViewGrid() is called on every opening, even for a dialog that keeps its old
    // list.
    int showModal(const std::function<void()> &whileOpen, const std::function<void()> &closeWith)
    {
        seam.onDialog = [&](QDialog &) {
            whileOpen();
            closeWith();
            return dialog->result();
        };
        dialog->setViewGrid(grid.get());
        return ui::execModal(*dialog);
    }
    void addText(const QString &text)
    {
        test::clickListRow(*dialog, 1);
        w<QLineEdit>("txtText")->setText(text);
        add();
    }
};

TEST_F(FilterReopen, CancelKeepsTheListAndTheEditor)
{
    showModal(
        [&] {
            addText("C001");
            // The "8" is typed but not added, so that the next opening can show that unsaved input
            // is kept as well.
            test::clickListRow(*dialog, 2);
            w<QLineEdit>("txtNum1")->setText("8");
        },
        [&] { w<QPushButton>("cmdEixt")->click(); });
    EXPECT_TRUE(viewCondition().isEmpty());
    // The checks below live in a callback; without this flag the test would pass if the callback
    // were not run at all.
    bool checked = false;
    showModal(
        [&] {
            EXPECT_EQ(cell(1), QStringLiteral("[等于]C001"));
            EXPECT_EQ(dialog->conditionList().row(), 2);
            EXPECT_EQ(w<QLineEdit>("txtNum1")->text(), QStringLiteral("8"));
            EXPECT_EQ(visibleEditor(), QStringLiteral("number"));
            checked = true;
        },
        [&] { w<QPushButton>("cmdSearch")->click(); });
    EXPECT_TRUE(checked);
    // The number is absent because "8" stood in the editor without having been added to the list.
    EXPECT_EQ(viewCondition(), QStringLiteral(" And (cCusCode='C001')"));
}

TEST_F(FilterReopen, CloseBoxDiscardsTheList)
{
    showModal([&] { addText("C001"); }, [&] { w<QPushButton>("cmdSearch")->click(); });
    EXPECT_EQ(viewCondition(), QStringLiteral(" And (cCusCode='C001')"));
    // C002 replaces C001 in the list, but the dialog is closed without a search, so the earlier
    // answer must stand.
    showModal([&] { addText("C002"); }, [&] { dialog->close(); });
    EXPECT_FALSE(dialog->isLoaded());
    EXPECT_EQ(viewCondition(), QStringLiteral(" And (cCusCode='C001')")); // untouched by the close box

    // Hides 数量 before the next opening. As the close box unloaded the dialog, the list is built
    // anew: a heading and four columns, with row 2 now standing for grid column 2, the date.
    grid->setColWidth(1, 0); // columns as the grid has them now
    showModal(
        [&] {
            const FlexGrid &list = dialog->conditionList();
            EXPECT_EQ(list.rows(), 5);
            for (int r = 1; r < list.rows(); ++r)
                EXPECT_TRUE(cell(r).isEmpty()) << r;
            EXPECT_EQ(list.textMatrix(2, 2), QStringLiteral("2"));
            EXPECT_EQ(list.row(), 1);
            EXPECT_EQ(visibleEditor(), QStringLiteral("text"));
            EXPECT_TRUE(w<QLineEdit>("txtText")->text().isEmpty());
        },
        [&] { w<QPushButton>("cmdEixt")->click(); });
}

// Unlike the close box, cancelling leaves the dialog loaded. Its list is not rebuilt at the next
// setViewGrid(), so the column hidden in between still has its row and its condition.
TEST_F(FilterReopen, LaterGridChangesDoNotShowInAKeptDialog)
{
    showModal([&] { addText("C001"); }, [&] { w<QPushButton>("cmdEixt")->click(); });
    grid->setColWidth(0, 0);
    grid->setRowHeight(1, 0);
    showModal(
        [&] {
            EXPECT_EQ(dialog->conditionList().textMatrix(1, 0), QStringLiteral("客户编码--cCusCode"));
            EXPECT_EQ(cell(1), QStringLiteral("[等于]C001"));
        },
        [&] { w<QPushButton>("cmdEixt")->click(); });
}

TEST_F(FilterReopen, NewTableGetsANewDialog)
{
    showModal([&] { addText("C001"); }, [&] { w<QPushButton>("cmdSearch")->click(); });
    grid = test::makeViewGrid({"编号", "价格"}, {"cInvCode", "iPrice"}, {"varchar", "float"}, {}, "中文");
    dialog = std::make_unique<FilterDialog>(); // what the table view does while m_reload is raised
    showModal(
        [&] {
            const FlexGrid &list = dialog->conditionList();
            ASSERT_EQ(list.rows(), 3);
            EXPECT_EQ(list.textMatrix(1, 0), QStringLiteral("编号"));
            EXPECT_EQ(list.textMatrix(2, 0), QStringLiteral("价格"));
            EXPECT_TRUE(cell(1).isEmpty());
        },
        [&] { w<QPushButton>("cmdSearch")->click(); });
    // The search in the new dialog has no conditions and answers with an empty text. This replaces
    // the C001 condition from the first table; no answer at all would have left it in place.
    EXPECT_TRUE(viewCondition().isEmpty());
}

} // namespace

// The dialog grows as the user drags it, the list taking the room, and opens
// at that size the next time ([Filter] DialogSize in Server.INI).
TEST_F(FilterDialogTest, ResizesAndRemembersItsSize)
{
    // Gives the settings a folder of their own. It is declared before the restore guard, so the
    // old application folder is set again before this one is deleted.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString before = appFolder();
    setAppFolder(folder.path());
    const auto restore = qScopeGuard([&] { setAppFolder(before); });
    open();
    const QSize design(twipsToPixels(8175), twipsToPixels(3885));
    EXPECT_EQ(dialog->minimumSize(), design);
    const QRect searchBefore = w<QPushButton>("cmdSearch")->geometry();
    dialog->resize(design + QSize(300, 200));
    // Lets the pending resize and layout events run before positions are read.
    QCoreApplication::processEvents();
    // The list takes the whole growth of 300 by 200, so the search button and the frames to its
    // right keep their size of step: they move by the same amount.
    EXPECT_EQ(w<FlexGridView>("grdCondition")->size(),
              QSize(twipsToPixels(5055), twipsToPixels(3135)) + QSize(300, 200));
    EXPECT_NEAR(w<QPushButton>("cmdSearch")->x(), searchBefore.x() + 300, 2);
    EXPECT_NEAR(w<QPushButton>("cmdSearch")->y(), searchBefore.y() + 200, 2);
    EXPECT_EQ(w<QGroupBox>("fraText")->x(), twipsToPixels(120 + 5055 + 165) + 300);
    // Cancelling is enough to store the size; no search is needed.
    w<QPushButton>("cmdEixt")->click();
    EXPECT_EQ(readSetting(QStringLiteral("Filter"), QStringLiteral("DialogSize"), QString()),
              QStringLiteral("%1x%2").arg(design.width() + 300).arg(design.height() + 200));
    // The size is already right before show(), so it is read during construction. That is why the
    // loop below writes each setting before it makes a dialog.
    FilterDialog again;
    EXPECT_EQ(again.size(), design + QSize(300, 200));
    // A size smaller than the design, or no size at all, gives the design size.
    for (const char *text : {"100x50", "junk", "0x0", ""}) {
        writeSetting(QStringLiteral("Filter"), QStringLiteral("DialogSize"), QString::fromLatin1(text));
        FilterDialog d;
        EXPECT_EQ(d.size(), design) << text;
    }
}

// Enter in a value box adds the condition, as 增加 does; 为空 and 不为空 take
// no value on every kind of column.
TEST_F(FilterDialogTest, EnterAddsAndEmptyWordsNeedNoValue)
{
    open();
    test::clickListRow(*dialog, 1); // 客户编码, text
    w<QLineEdit>("txtText")->setText(QStringLiteral("C01"));
    // Return is the main key and Enter the one on the keypad; Qt reports them as different keys,
    // so both are tried.
    QTest::keyClick(w<QLineEdit>("txtText"), Qt::Key_Return);
    EXPECT_EQ(cell(1), QStringLiteral("[等于]C01"));
    test::clickListRow(*dialog, 2); // 数量, number
    w<QLineEdit>("txtNum1")->setText(QStringLiteral("7"));
    QTest::keyClick(w<QLineEdit>("txtNum1"), Qt::Key_Enter);
    EXPECT_EQ(cell(2), QStringLiteral("[等于]7"));
    test::clickListRow(*dialog, 3); // 日期, date
    QTest::keyClick(w<QDateEdit>("date1"), Qt::Key_Return);
    EXPECT_EQ(cell(3), QStringLiteral("[等于]") + Today);
    EXPECT_TRUE(dialog->isVisible()); // Enter never presses 查询 or 取消
    // The index of 为空 differs by box: 5 for text, 7 for numbers and 3 for dates. The number case
    // uses 8, 不为空. Each of these conditions replaces the one added to the same row above.
    const struct {
        int row;
        const char *box, *value;
        int item;
        const char *cell;
    } empties[] = {
        {1, "cboText", "txtText", 5, "[为空]"},
        {2, "cboNumber", "txtNum1", 8, "[不为空]"},
        {3, "cboDate", "date1", 3, "[为空]"},
    };
    for (const auto &e : empties) {
        SCOPED_TRACE(e.cell);
        test::clickListRow(*dialog, e.row);
        test::chooseItem(w<QComboBox>(e.box), e.item);
        // The value box is disabled for these words, and the stored cell is the bracketed word
        // alone.
        EXPECT_FALSE(w<QWidget>(e.value)->isEnabled());
        add();
        EXPECT_EQ(cell(e.row), QString::fromUtf8(e.cell));
        test::clickListRow(*dialog, e.row); // shown again as stored
        // mid(1) drops the opening bracket and chopped(1) the closing one: "[为空]" becomes "为空".
        EXPECT_EQ(w<QComboBox>(e.box)->currentText(), QString::fromUtf8(e.cell).mid(1).chopped(1));
    }
    EXPECT_TRUE(seam.messages.empty());
    w<QPushButton>("cmdSearch")->click();
    // For a text column 为空 covers both Null and the empty string; numbers and dates test for Null
    // alone.
    EXPECT_EQ(viewCondition(), QStringLiteral(" And (cCusCode Is Null Or cCusCode Like '') And (iQuantity Is Not Null)"
                                              " And (dDate Is Null)"));
    // The wording uses the plain caption, without the "--cCusCode" part that the list shows in
    // this caption mode.
    EXPECT_EQ(dialog->lastConditionWords(), QStringLiteral("客户编码 为空 且 数量 不为空 且 日期 为空"));
}
