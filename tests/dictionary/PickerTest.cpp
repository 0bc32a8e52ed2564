/*
 * Exercises the table picker: loading its lists, narrowing them by category and filter text,
 * sorting, choosing a table, and opening the two editors from it. Choosing hides the picker and
 * keeps its state for the next display, whereas leaving it makes the next display load afresh. The
 * category remembered by cmdChange outlives the picker object and decides where later pickers
 * start. Modal displays run through ui::execModal, with seam.onDialog acting as the user, and what
 * was chosen is read from choice().
 */
#include "dictionary/DictFixture.h"
#include "dictionary/WidgetDriver.h"

#include "dictionary/CategoryEditor.h"
#include "dictionary/TablePicker.h"
#include "dictionary/TablePropertiesEditor.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "support/TestSeam.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace nv::test {
namespace {

/// 表名 of the grid's visible data rows joined with "|".
QString listed(const FlexGrid &g)
{
    // Rows of height 0 are skipped because a filter without hits leaves one hidden row under the
    // header. A visible row with an empty name also yields an empty string, so tests that must
    // tell the two apart look at rowHeight.
    QStringList out;
    for (int r = g.fixedRows(); r < g.rows(); ++r) {
        if (g.rowHeight(r) != 0)
            out << g.textMatrix(r, 0);
    }
    return out.join(u'|');
}

// Supplies a picker that is loaded but not shown. The three-column table list is used here, since
// no field table is passed to the constructor.
class PickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.addPickerRows();
        // Adds a name with an apostrophe to category 1, 凭证, so listing, filtering and changing it
        // also check SQL quoting. Together with the rows from addPickerRows this makes four
        // tables.
        f.addTable(QStringLiteral("O'Brien"), QStringLiteral("奥布莱恩"), QString(), 1);
        picker = std::make_unique<TablePicker>(f.connection());
        m_categoryBox = picker->findChild<QComboBox *>(QStringLiteral("cboTableName"));
        m_filterColumnBox = picker->findChild<QComboBox *>(QStringLiteral("cboFilter"));
        m_filterEdit = picker->findChild<QLineEdit *>(QStringLiteral("txtFilter"));
        m_tableGrid = picker->findChild<FlexGridView *>(QStringLiteral("grdTable"));
        // Stops here when a widget is missing, so the tests can use the pointers unchecked.
        ASSERT_TRUE(m_categoryBox && m_filterColumnBox && m_filterEdit && m_tableGrid);
    }

    QPushButton *button(const char *name) { return picker->findChild<QPushButton *>(QString::fromUtf8(name)); }
    FlexGrid &grid() { return picker->grid(); }

    // Declared before picker and therefore destroyed after it, as the picker was given this
    // fixture's connection.
    DictFixture f;
    TestSeam seam;
    /// The chosen table's name and database ("" before a choice) and the
    /// label text the table view shows for it.
    QString chosenName() const { return picker->choice() ? picker->choice()->name : QString(); }
    QString chosenDatabase() const { return picker->choice() ? picker->choice()->database : QString(); }
    QString chosenLabel() const
    {
        // An empty result stands for no choice yet. After one, the parts are joined as in
        // GL_accsum--科目总账.
        return picker->choice() ? picker->choice()->name + QStringLiteral("--") + picker->choice()->chineseName
                                : QString();
    }
    std::unique_ptr<TablePicker> picker;
    QComboBox *m_categoryBox = nullptr, *m_filterColumnBox = nullptr;
    QLineEdit *m_filterEdit = nullptr;
    FlexGridView *m_tableGrid = nullptr;
};

TEST_F(PickerTest, LoadsListsWithoutBeingShown)
{
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->objectName(), QStringLiteral("FrmTableName"));
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("数据表名"));
    EXPECT_EQ(picker->size(), QSize(twipsToPixels(6390), twipsToPixels(4095)));
    EXPECT_EQ(comboItems(m_categoryBox), (QStringList{"全部", "凭证", "科目", "空类", "其它"}));
    EXPECT_EQ(m_categoryBox->currentText(), QStringLiteral("全部"));
    EXPECT_EQ(comboItems(m_filterColumnBox), (QStringList{"表名", "表中文名", "数据库"}));
    EXPECT_EQ(m_filterColumnBox->currentIndex(), 0);
    // The data behind each entry is the index of the grid column it filters.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_filterColumnBox->itemData(i), QVariant(i)) << i;
    EXPECT_FALSE(m_categoryBox->isEditable());
    EXPECT_FALSE(m_filterColumnBox->isEditable());
    EXPECT_TRUE(m_filterEdit->text().isEmpty());

    struct Control {
        QWidget *widget;
        int width;  // twips
        int height; // twips; 0: not fixed
        const char *tip;
    };
    // Sizes are given in twips and converted with the same function for both sides, so the check
    // holds at any screen resolution. The height of the combo boxes and the line edit is left to
    // the style.
    const Control controls[] = {
        {m_categoryBox, 5055, 0, "选择查询方式"},
        {m_tableGrid, 5055, 3135, ""},
        {m_filterColumnBox, 1215, 0, "选择查询方式"},
        {m_filterEdit, 3735, 0, ""},
    };
    for (const Control &c : controls) {
        EXPECT_EQ(c.widget->width(), twipsToPixels(c.width)) << c.widget->objectName().toStdString();
        if (c.height) {
            EXPECT_EQ(c.widget->height(), twipsToPixels(c.height)) << c.widget->objectName().toStdString();
        }
        EXPECT_EQ(c.widget->toolTip(), QString::fromUtf8(c.tip)) << c.widget->objectName().toStdString();
    }
    const std::pair<const char *, const char *> buttons[] = {
        {"cmdType", "类别(&T)"}, {"cmdChange", "修改(&C)"}, {"cmdOK", "确定(&Y)"}, {"cmdExit", "退出(&X)"}};
    for (const auto &[name, caption] : buttons) {
        // Fatal, because the next line would otherwise dereference a null pointer.
        ASSERT_NE(button(name), nullptr) << name;
        EXPECT_EQ(button(name)->text(), QString::fromUtf8(caption)) << name;
    }

    FlexGrid &g = grid();
    EXPECT_EQ(g.fixedRows(), 1);
    EXPECT_EQ(g.cols(), 3);
    EXPECT_EQ(g.textMatrix(0, 0), QStringLiteral("表名"));
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("表中文名"));
    EXPECT_EQ(g.textMatrix(0, 2), QStringLiteral("数据库"));
    // The design's 2000, 2000 and 700 twips, fitted to the font (PickerWidths).
    EXPECT_EQ(g.colWidth(0) + g.colWidth(1) + g.colWidth(2), 4700);
    // Ordered by 表名 across all categories, since the box starts on 全部.
    EXPECT_EQ(listed(g), QStringLiteral("Accinformation|GL_accsum|GL_accvouch|O'Brien"));
    EXPECT_EQ(g.textMatrix(1, 2), QStringLiteral("UFSystem"));
    EXPECT_TRUE(seam.messages.empty());
}

// Column widths follow the font: headers and database labels must not be cut off, and the name
// columns give up the space this costs as long as the total can stay at 4700.
TEST_F(PickerTest, PickerWidthsShowHeadersAndDatabaseLabelsWholeInTheGridsFont)
{
    struct Case {
        int pixelSize;
        int want0, want1, want2; // twips; 0: only "shown whole" is checked
    } cases[] = {
        {4, 2000, 2000, 700}, // a font narrower than the design: the design's widths
        {13, 0, 0, 0},
        {26, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pixelSize);
        QFont font = m_tableGrid->font();
        font.setPixelSize(c.pixelSize);
        m_tableGrid->setFont(font);
        // The widths are worked out while loading, so the font has to be set before this call to
        // have an effect.
        picker->loadContents();
        const FlexGrid &g = grid();
        const QFontMetrics metrics(font);
        // The view keeps 3 pixels between the text and either border.
        for (int col = 0; col < 3; ++col)
            EXPECT_GE(g.colPixels(col), metrics.horizontalAdvance(g.textMatrix(0, col)) + 6) << col;
        EXPECT_GE(g.colPixels(2), metrics.horizontalAdvance(QStringLiteral("UFSystem")) + 6);
        // At 4 pixels the design widths hold exactly. At 13 the columns may shift among themselves
        // but still add up to 4700. At 26 the total is not checked, only that the text fits.
        if (c.want0) {
            EXPECT_EQ(g.colWidth(0), c.want0);
            EXPECT_EQ(g.colWidth(1), c.want1);
            EXPECT_EQ(g.colWidth(2), c.want2);
        } else if (c.pixelSize < 20) {
            EXPECT_EQ(g.colWidth(0) + g.colWidth(1) + g.colWidth(2), 4700); // taken off the name columns
        }
    }
}

TEST_F(PickerTest, NoCategoriesGivesAllAndOtherOnly)
{
    // 全部 and 其它 are no rows of the category table, so they remain when it is emptied. The box does
    // not watch the table and has to be told to read it again.
    f.exec(QStringLiteral("delete from [数据表分类]"));
    picker->refreshCategories();
    EXPECT_EQ(comboItems(m_categoryBox), (QStringList{"全部", "其它"}));
}

TEST_F(PickerTest, CategoryAndFilterTextNarrowTheListOnEveryChange)
{
    m_categoryBox->setCurrentIndex(m_categoryBox->findText(QStringLiteral("凭证")));
    // The two tables of this category. The filter steps that follow narrow this pair, not the full
    // list.
    EXPECT_EQ(listed(grid()), QStringLiteral("GL_accvouch|O'Brien"));
    // The apostrophe is typed into the filter too, where it has to be matched as an ordinary
    // character.
    typeText(m_filterEdit, QStringLiteral("O'"));
    EXPECT_EQ(listed(grid()), QStringLiteral("O'Brien"));
    m_filterEdit->clear();
    typeText(m_filterEdit, QStringLiteral("G"));
    EXPECT_EQ(listed(grid()), QStringLiteral("GL_accvouch"));
    // typeText adds to what is there, so the filter now reads "GLx".
    typeText(m_filterEdit, QStringLiteral("Lx")); // "GLx": nothing
    EXPECT_EQ(listed(grid()), QString());
    // A search without hits leaves the header plus one hidden row, not a grid with only a header.
    EXPECT_EQ(grid().rows(), 2);
    EXPECT_EQ(grid().rowHeight(1), 0);

    m_categoryBox->setCurrentIndex(m_categoryBox->findText(QStringLiteral("其它")));
    // The text is matched anywhere in the name. Accinformation contains no underscore, so it can
    // only be found by letting "_" stand for its A.
    m_filterEdit->setText(QStringLiteral("_cc")); // _ is any one character
    EXPECT_EQ(listed(grid()), QStringLiteral("Accinformation"));

    // Another filter column clears the text and lists again without filter.
    m_filterColumnBox->setCurrentIndex(1);
    EXPECT_TRUE(m_filterEdit->text().isEmpty());
    EXPECT_EQ(listed(grid()), QStringLiteral("Accinformation"));
    m_filterEdit->setText(QStringLiteral("科目"));
    // Changing the category keeps the filter text: across all tables, only 科目总账 contains 科目 in its
    // Chinese name.
    m_categoryBox->setCurrentIndex(0);
    EXPECT_EQ(listed(grid()), QStringLiteral("GL_accsum"));

    // Choosing the column already shown clears the text and lists again.
    f.addTable(QStringLiteral("Zeta"), QStringLiteral("新表"), QString(), 2);
    // Selecting the current index in code emits nothing, but a user picking the same entry does
    // emit activated, so the signal is raised by hand. Zeta was added just before and appears only
    // if the query really ran again.
    emit m_filterColumnBox->activated(1);
    EXPECT_TRUE(m_filterEdit->text().isEmpty());
    EXPECT_EQ(listed(grid()), QStringLiteral("Accinformation|GL_accsum|GL_accvouch|O'Brien|Zeta"));
    // Without filter text another column runs no query: a table added now
    // shows at the next query only.
    f.addTable(QStringLiteral("Zz"), QStringLiteral("又一个"), QString(), 2);
    m_filterColumnBox->setCurrentIndex(0);
    EXPECT_EQ(listed(grid()), QStringLiteral("Accinformation|GL_accsum|GL_accvouch|O'Brien|Zeta"));
    // The changed text runs a query, which now finds Zz as well. A lower-case z matches both
    // names, so case is ignored.
    typeText(m_filterEdit, QStringLiteral("z"));
    EXPECT_EQ(listed(grid()), QStringLiteral("Zeta|Zz"));
}

TEST_F(PickerTest, EnterInTheSearchBoxOrTheListOpensTheCurrentTable)
{
    picker->show();
    m_filterEdit->setFocus();
    // Filters by part of the name: of the four tables only GL_accsum contains "sum", so it is the
    // current row when Enter is pressed.
    typeText(m_filterEdit, QStringLiteral("sum"));
    pressKey(m_filterEdit, Qt::Key_Return);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(chosenName(), QStringLiteral("GL_accsum"));
    EXPECT_EQ(chosenDatabase(), QString());
    EXPECT_EQ(chosenLabel(), QStringLiteral("GL_accsum--科目总账"));

    // The picker was only hidden, so the filter is still in place and Enter in the list finds the
    // same single table.
    picker->show();
    m_tableGrid->setFocus();
    pressKey(m_tableGrid, Qt::Key_Return);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(chosenName(), QStringLiteral("GL_accsum"));
}

TEST_F(PickerTest, ChoosingHidesAndKeepsStateForTheNextDisplay)
{
    // Runs while execModal is active. The category and the text together leave GL_accvouch alone
    // in row 1, and double-clicking it accepts the dialog.
    seam.onDialog = [&](QDialog &) {
        m_categoryBox->setCurrentIndex(m_categoryBox->findText(QStringLiteral("凭证")));
        m_filterEdit->setText(QStringLiteral("vouch"));
        doubleClickCell(m_tableGrid, 1, 0);
        return picker->result();
    };
    EXPECT_EQ(ui::execModal(*picker), int(QDialog::Accepted));
    EXPECT_EQ(chosenName(), QStringLiteral("GL_accvouch"));
    EXPECT_EQ(chosenLabel(), QStringLiteral("GL_accvouch--凭证主表"));

    // The second display finds everything as it was left; 确定 chooses the current row.
    seam.onDialog = [&](QDialog &) {
        EXPECT_EQ(m_categoryBox->currentText(), QStringLiteral("凭证"));
        EXPECT_EQ(m_filterEdit->text(), QStringLiteral("vouch"));
        m_categoryBox->setCurrentIndex(0);
        // Over all categories "Acc" also matches GL_accsum and GL_accvouch, ignoring case.
        // Accinformation sorts first, so row 1 is the one cmdOK takes.
        m_filterEdit->setText(QStringLiteral("Acc"));
        grid().setRow(1);
        button("cmdOK")->click();
        return picker->result();
    };
    ui::execModal(*picker);
    EXPECT_EQ(chosenName(), QStringLiteral("Accinformation"));
    EXPECT_EQ(chosenDatabase(), QStringLiteral("UFSystem"));
    EXPECT_EQ(chosenLabel(), QStringLiteral("Accinformation--账套参数"));
}

TEST_F(PickerTest, ExitUnloadsSoTheNextDisplayStartsAfresh)
{
    // Does not filter the list by itself; it sets the category that the next fresh load will
    // select.
    picker->setLastCategory(QStringLiteral("科目"));
    seam.onDialog = [&](QDialog &) {
        m_filterColumnBox->setCurrentIndex(1);
        m_filterEdit->setText(QStringLiteral("凭证"));
        // Leaving this way throws away the filter column and the text set above. The second
        // display must therefore show column 0, an empty filter and the remembered 科目.
        button("cmdExit")->click();
        return picker->result();
    };
    EXPECT_EQ(ui::execModal(*picker), int(QDialog::Rejected));
    EXPECT_TRUE(chosenName().isEmpty());
    EXPECT_TRUE(chosenLabel().isEmpty());
    // The state is checked inside the hook because the fresh load belongs to the second display.
    // reject() then leaves again without a choice, so chosenName stays empty.
    seam.onDialog = [&](QDialog &) {
        EXPECT_TRUE(m_filterEdit->text().isEmpty());
        EXPECT_EQ(m_filterColumnBox->currentIndex(), 0);
        EXPECT_EQ(m_categoryBox->currentText(), QStringLiteral("科目"));
        EXPECT_EQ(listed(grid()), QStringLiteral("GL_accsum"));
        picker->reject(); // the close box
        return picker->result();
    };
    ui::execModal(*picker);
    EXPECT_TRUE(chosenName().isEmpty());
}

// Nothing can be chosen when no real table is current, yet the header keeps sorting in that state.
TEST_F(PickerTest, EmptyCategoryAndNoMatchChooseNothingButTheHeaderSorts)
{
    picker->show();
    m_categoryBox->setCurrentIndex(m_categoryBox->findText(QStringLiteral("空类")));
    EXPECT_EQ(grid().rows(), 2);
    // A category without tables gives one visible row of empty cells, unlike a filter without
    // hits, whose single row has height 0.
    EXPECT_NE(grid().rowHeight(1), 0); // the outer join's empty row
    EXPECT_EQ(grid().textMatrix(1, 0), QString());
    // Both ways of choosing must ignore a row without a table name: the picker stays open and no
    // choice is recorded.
    doubleClickCell(m_tableGrid, 1, 0);
    button("cmdOK")->click();
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(chosenName().isEmpty());

    m_categoryBox->setCurrentIndex(0);
    m_filterEdit->setText(QStringLiteral("nothing"));
    // The only data row is hidden now, so this double click has no table to choose either.
    doubleClickCell(m_tableGrid, 1, 1);
    EXPECT_TRUE(picker->isVisible());
    doubleClickCell(m_tableGrid, 0, 1);
    EXPECT_EQ(grid().textMatrix(0, 1), QStringLiteral("表中文名↓"));
    EXPECT_TRUE(picker->isVisible());

    // With the pointer still on the header, Enter and 确定 sort as well.
    pressKey(m_tableGrid, Qt::Key_Return);
    // Each sort of the same column flips the direction: descending after the double click,
    // ascending after Enter, descending again after cmdOK.
    EXPECT_EQ(grid().textMatrix(0, 1), QStringLiteral("表中文名↑"));
    button("cmdOK")->click();
    EXPECT_EQ(grid().textMatrix(0, 1), QStringLiteral("表中文名↓"));
    EXPECT_TRUE(picker->isVisible());

    // Clearing the filter lists again and resets the captions, arrow included. Otherwise the next
    // double click would continue the alternation and sort ascending.
    m_filterEdit->clear();
    doubleClickCell(m_tableGrid, 0, 1); // the new list has fresh headers: descending
    EXPECT_EQ(grid().textMatrix(0, 1), QStringLiteral("表中文名↓"));
    // Descending by pinyin puts zhang first, which is 账套参数.
    EXPECT_EQ(grid().textMatrix(1, 1), QStringLiteral("账套参数"));
    doubleClickCell(m_tableGrid, 0, 1);
    EXPECT_EQ(grid().textMatrix(0, 1), QStringLiteral("表中文名↑"));
    EXPECT_EQ(grid().textMatrix(1, 1), QStringLiteral("奥布莱恩")); // pinyin: ao, ke, ping, zhang
    EXPECT_TRUE(chosenName().isEmpty());
}

TEST_F(PickerTest, ChangeIsRefusedOnAll)
{
    int dialogs = 0;
    // The comma expression counts the call and then returns 0. The count stays at 0 because the
    // refusal must come before any editor is opened.
    seam.onDialog = [&](QDialog &) { return ++dialogs, 0; };
    button("cmdChange")->click();
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.messages[0].text, QStringLiteral("请先选择该表类别！"));
    EXPECT_EQ(seam.messages[0].icon, ui::Icon::Question);
    EXPECT_EQ(seam.messages[0].title, QStringLiteral("Norvane"));
    EXPECT_EQ(seam.messages[0].buttons, ui::Buttons::Ok);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(picker->lastCategory(), QStringLiteral("全部"));
}

TEST_F(PickerTest, ChangeOpensThePropertiesEditorAndRelists)
{
    // A specific category is needed first, since cmdChange is refused on 全部.
    m_categoryBox->setCurrentIndex(m_categoryBox->findText(QStringLiteral("凭证")));
    // The list is GL_accvouch, then O'Brien, so row 2 is the table to edit.
    grid().setRow(2); // O'Brien
    seam.onDialog = [&](QDialog &d) {
        // The cast gives null if some other dialog was opened. Returning early then turns this
        // into a failed check and not a crash.
        auto *editor = qobject_cast<TablePropertiesEditor *>(&d);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return 0;
        EXPECT_EQ(editor->table().name, QStringLiteral("O'Brien"));
        EXPECT_EQ(editor->table().chineseName, QStringLiteral("奥布莱恩"));
        EXPECT_EQ(editor->table().category, QStringLiteral("凭证"));
        EXPECT_EQ(d.findChild<QGroupBox *>(QStringLiteral("fraName"))->title(), QStringLiteral("O'Brien"));
        d.findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(QStringLiteral("  新名字 "));
        auto *cbo = d.findChild<QComboBox *>(QStringLiteral("cboTableName"));
        cbo->setCurrentIndex(cbo->findText(QStringLiteral("科目")));
        d.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        return d.result();
    };
    button("cmdChange")->click();
    EXPECT_TRUE(seam.messages.empty());
    // What is remembered is the category shown when cmdChange was clicked, not the one the table
    // was moved to. The list is read again for 凭证, where O'Brien no longer appears.
    EXPECT_EQ(picker->lastCategory(), QStringLiteral("凭证"));
    EXPECT_EQ(m_categoryBox->currentText(), QStringLiteral("凭证"));
    EXPECT_EQ(listed(grid()), QStringLiteral("GL_accvouch"));
    m_categoryBox->setCurrentIndex(m_categoryBox->findText(QStringLiteral("科目")));
    EXPECT_EQ(listed(grid()), QStringLiteral("GL_accsum|O'Brien"));
    // The doubled apostrophe is SQL's way of writing one inside a literal. The stored name has
    // lost the blanks typed around it.
    EXPECT_EQ(f.column(QStringLiteral("select [表中文名] from [数据库表文档] where [表名] = 'O''Brien'")),
              QStringLiteral("新名字"));
}

TEST_F(PickerTest, TheCategoryRememberedByChangeLastsForTheWholeRun)
{
    // 修改 on 科目; the properties editor is left with 退出.
    m_categoryBox->setCurrentIndex(m_categoryBox->findText(QStringLiteral("科目")));
    // Returning 0 stands for leaving the editor without saving. The category is remembered all the
    // same.
    seam.onDialog = [](QDialog &) { return 0; };
    button("cmdChange")->click();
    EXPECT_EQ(picker->lastCategory(), QStringLiteral("科目"));
    // 重新注册: the table view and its picker go with the session, a new
    // login opens the dictionary again and makes a new picker.
    picker.reset();
    f.open();
    // Two rounds, because each one ends with cmdExit, and leaving a picker must not clear the
    // remembered category.
    for (int login = 0; login < 2; ++login) {
        SCOPED_TRACE(login);
        TablePicker next(f.connection());
        auto *box = next.findChild<QComboBox *>(QStringLiteral("cboTableName"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->currentText(), QStringLiteral("科目"));
        EXPECT_EQ(listed(next.grid()), QStringLiteral("GL_accsum"));
        next.findChild<QPushButton *>(QStringLiteral("cmdExit"))->click();
    }
    // The next 修改 replaces it for the rest of the run.
    TablePicker third(f.connection());
    auto *box = third.findChild<QComboBox *>(QStringLiteral("cboTableName"));
    box->setCurrentIndex(box->findText(QStringLiteral("凭证")));
    // The hook set earlier still answers with 0, so this editor is also dismissed at once, and
    // only the remembered category changes.
    third.findChild<QPushButton *>(QStringLiteral("cmdChange"))->click();
    // The unnamed picker lives until the end of the full expression, so its combo box is still
    // there when currentText is read.
    EXPECT_EQ(TablePicker(f.connection()).findChild<QComboBox *>(QStringLiteral("cboTableName"))->currentText(),
              QStringLiteral("凭证"));
}

TEST_F(PickerTest, CategoryEditorChangesShowInTheListAndForgottenCategoryFallsBackToAll)
{
    picker->setLastCategory(QStringLiteral("科目"));
    seam.onDialog = [&](QDialog &d) {
        auto *editor = qobject_cast<CategoryEditor *>(&d);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return 0;
        // The rows are 1 凭证, 2 科目, 3 空类 and 4 the empty one. A row whose name is blank is left out
        // by the save even though it still has an ID, and that is how a category is removed.
        FlexGrid &g = editor->grid();
        g.setTextMatrix(2, 1, QStringLiteral("科目表")); // rename 科目
        g.setTextMatrix(3, 1, QString());                // remove 空类
        g.setTextMatrix(4, 0, QStringLiteral("9"));      // the empty row: a new one
        g.setTextMatrix(4, 1, QStringLiteral("新类"));
        d.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        return d.result();
    };
    // Rereads the categories and selects the remembered one, so the box really stands on 科目 before
    // that name disappears.
    picker->refreshCategories();
    EXPECT_EQ(m_categoryBox->currentText(), QStringLiteral("科目"));
    button("cmdType")->click();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(comboItems(m_categoryBox), (QStringList{"全部", "凭证", "科目表", "新类", "其它"}));
    // 科目 is now called 科目表. The match is by name, so the remembered category is no longer found
    // and the box goes to 全部.
    EXPECT_EQ(m_categoryBox->currentText(), QStringLiteral("全部"));
}

TEST_F(PickerTest, MissingDictionaryTablesLeaveThePickerUsable)
{
    f.exec(QStringLiteral("drop table [数据表分类]"));
    // Reading the categories fails with one message, but the two fixed entries are still offered.
    picker->refreshCategories();
    ASSERT_EQ(seam.messages.size(), 1u); // the category list is reported
    EXPECT_EQ(seam.messages[0].icon, ui::Icon::Exclamation);
    EXPECT_EQ(comboItems(m_categoryBox), (QStringList{"全部", "其它"}));
    // Listing all tables does not need the category table, so the names are still complete.
    picker->refreshTables();
    EXPECT_EQ(listed(grid()), QStringLiteral("Accinformation|GL_accsum|GL_accvouch|O'Brien"));
    m_categoryBox->setCurrentIndex(1); // 其它 needs the category table: an empty list, no message
    EXPECT_EQ(listed(grid()), QString());
    EXPECT_EQ(grid().textMatrix(0, 0), QStringLiteral("表名"));
    f.exec(QStringLiteral("drop table [数据库表文档]"));
    // Back on 全部, which now fails as well because the table of tables is gone.
    m_categoryBox->setCurrentIndex(0);
    EXPECT_EQ(listed(grid()), QString());
    // Still the single message from the category list: a failing table query empties the grid
    // without reporting.
    EXPECT_EQ(seam.messages.size(), 1u);
    // With an empty list the button must neither crash nor record a choice.
    button("cmdOK")->click();
    EXPECT_TRUE(chosenName().isEmpty());
}

} // namespace
} // namespace nv::test
