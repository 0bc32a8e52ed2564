/*
 * Drives the category editor and the table properties editor through their real widgets, found by
 * object name, then reads the dictionary tables back to see what was stored. Edits live in the
 * grid or the input fields until cmdOK is clicked. A successful save closes the dialog, while a
 * refused one leaves it open with the typed values and the stored rows unchanged. TestSeam
 * collects the messages that would have been shown, and for modal dialogs its onDialog hook plays
 * the user while ui::execModal runs. Read-only behaviour is checked both with an Access file and
 * with an SQLite connection switched to refuse writes.
 */
#include "dictionary/DictFixture.h"
#include "dictionary/WidgetDriver.h"

#include "dictionary/CategoryEditor.h"
#include "dictionary/TablePropertiesEditor.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "support/TestEnv.h"
#include "support/TestSeam.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace nv::test {
namespace {

/// A dictionary connection on the Access sample file, which is served
/// read-only; null when the file is missing or not read-only.
std::unique_ptr<Connection> openAccessDictionary()
{
    const QString mdb = QDir(fixturesDir()).absoluteFilePath(QStringLiteral("jet/jet4-dates.mdb"));
    if (!QFileInfo::exists(mdb))
        return nullptr;
    auto conn = std::make_unique<Connection>();
    conn->open(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='%1';Persist Security Info=False").arg(mdb));
    // Callers own the returned connection and have to assert that it is not null before using it.
    // A connection that is not read-only is destroyed here, so a save test can't write to the
    // sample file.
    return conn->isReadOnly() ? std::move(conn) : nullptr;
}

// Gives each test a shown editor over two stored categories. Members are destroyed in reverse
// order of declaration, so the editor goes before the seam and before the fixture whose connection
// it was given. Keep f declared first.
class CategoryEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ID 2 is inserted before ID 1 on purpose: the load test can then tell ordering by ID from
        // plain insertion order.
        f.addCategory(2, QStringLiteral("科目"));
        f.addCategory(1, QStringLiteral("凭证"));
        editor = std::make_unique<CategoryEditor>(f.connection());
        m_tableGrid = editor->findChild<FlexGridView *>(QStringLiteral("grdTable"));
        m_cellEditor = editor->findChild<QLineEdit *>(QStringLiteral("txtData"));
        // A fatal assertion in SetUp keeps the test body from running, so the tests can use both
        // pointers without checking them again.
        ASSERT_TRUE(m_tableGrid && m_cellEditor);
        editor->show();
        // Qt gives keyboard focus only to widgets of the active window. Without this the cell
        // editor might never gain or lose focus, and the tests that end an edit by moving focus
        // would depend on the platform.
        QApplication::setActiveWindow(editor.get());
    }
    QPushButton *button(const char *name) { return editor->findChild<QPushButton *>(QString::fromUtf8(name)); }
    // Reads the table itself, not the grid. Rows come back joined with "|", for example
    // "1:凭证|2:科目", and the order by keeps the text independent of the order in which a save wrote
    // them.
    QString saved() { return f.column(QStringLiteral("select [ID] || ':' || [Type] from [数据表分类] order by [ID]")); }

    DictFixture f;
    TestSeam seam;
    std::unique_ptr<CategoryEditor> editor;
    FlexGridView *m_tableGrid = nullptr;
    QLineEdit *m_cellEditor = nullptr;
};

TEST_F(CategoryEditorTest, LoadsEveryColumnInIdOrderWithAnEmptyRow)
{
    EXPECT_EQ(editor->objectName(), QStringLiteral("frmTableType"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("报表分类"));
    EXPECT_EQ(editor->size(), QSize(twipsToPixels(3465), twipsToPixels(4470)));
    FlexGrid &g = editor->grid();
    EXPECT_EQ(g.fixedRows(), 1);
    // One header row, two categories and the empty row for a new entry make 4.
    ASSERT_EQ(g.rows(), 4);
    EXPECT_EQ(g.textMatrix(0, 0), QStringLiteral("ID"));
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("Type"));
    EXPECT_EQ(g.textMatrix(0, 2), QStringLiteral("说明"));
    EXPECT_EQ(g.textMatrix(1, 1), QStringLiteral("凭证"));
    EXPECT_EQ(g.textMatrix(2, 1), QStringLiteral("科目"));
    // Joining the two cells checks both at once, since the result is empty only when each of them
    // is.
    EXPECT_EQ(g.textMatrix(3, 0) + g.textMatrix(3, 1), QString());
    EXPECT_EQ(m_tableGrid->size(), QSize(twipsToPixels(3255), twipsToPixels(3735)));
    EXPECT_FALSE(m_cellEditor->isVisible());
    EXPECT_EQ(m_cellEditor->palette().color(QPalette::Base), QColor(192, 255, 255));
    EXPECT_EQ(m_cellEditor->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(button("cmdOK")->text(), QStringLiteral("确定(&Y)"));
    EXPECT_EQ(button("cmdExit")->text(), QStringLiteral("退出(&X)"));
}

// Walks one editing session from start to finish, so each step relies on the grid left by the
// previous one: rename 科目, leave the empty row alone, cancel nothing with Escape, then fill the
// empty row and save.
TEST_F(CategoryEditorTest, CellEditorWritesTheCellAndAppendsARowWhenTheLastRowGotText)
{
    FlexGrid &g = editor->grid();
    doubleClickCell(m_tableGrid, 2, 1);
    ASSERT_TRUE(m_cellEditor->isVisible());
    EXPECT_EQ(m_cellEditor->text(), QStringLiteral("科目"));
    EXPECT_EQ(m_cellEditor->selectedText(), QStringLiteral("科目"));
    // visualCellRect answers in viewport coordinates while the line edit's geometry is relative to
    // its parent, so the corner is mapped into the dialog before comparing.
    const QRect cell = m_tableGrid->visualCellRect(2, 1);
    EXPECT_EQ(m_cellEditor->geometry(),
              QRect(m_tableGrid->viewport()->mapTo(editor.get(), cell.topLeft()), cell.size()));
    EXPECT_TRUE(m_cellEditor->hasFocus() || QApplication::focusWidget() == m_cellEditor);
    // The old text is fully selected, so typing replaces it: the cell becomes 科目表 and not 科目科目表.
    // The next check runs before focus moves, which shows that the cell follows the typing and
    // does not wait for the edit to end.
    typeText(m_cellEditor, QStringLiteral("科目表"));
    EXPECT_EQ(g.textMatrix(2, 1), QStringLiteral("科目表"));
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason); // another application
    // sendEvent delivers the event at once, so the editor has already handled it at the next line.
    // Losing focus because the window was deactivated must not end the edit, whereas moving to
    // another widget of the dialog does.
    QApplication::sendEvent(m_cellEditor, &away);
    EXPECT_TRUE(m_cellEditor->isVisible());
    m_tableGrid->setFocus();
    EXPECT_FALSE(m_cellEditor->isVisible());
    EXPECT_EQ(g.rows(), 4); // the last row is still empty

    doubleClickCell(m_tableGrid, 3, 0); // leaving the empty row untouched appends nothing
    m_tableGrid->setFocus();
    EXPECT_EQ(g.rows(), 4);

    // Opens the cell without typing, so after Escape the cell must still hold 凭证 and no row may
    // have been added.
    doubleClickCell(m_tableGrid, 1, 1);
    pressKey(m_cellEditor, Qt::Key_Escape); // ends the edit, not the editor
    EXPECT_FALSE(m_cellEditor->isVisible());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(g.textMatrix(1, 1), QStringLiteral("凭证"));
    EXPECT_EQ(g.rows(), 4);

    // Row 3 is the last row, and this time it gets text. Ending the edit therefore appends a fresh
    // empty row, which takes the count from 4 to 5.
    doubleClickCell(m_tableGrid, 3, 0);
    typeText(m_cellEditor, QStringLiteral("7"));
    pressKey(m_cellEditor, Qt::Key_Return);
    EXPECT_FALSE(m_cellEditor->isVisible());
    ASSERT_EQ(g.rows(), 5);
    EXPECT_EQ(g.textMatrix(3, 0), QStringLiteral("7"));
    doubleClickCell(m_tableGrid, 3, 1);
    // The blanks around the name are there to be trimmed by the save, which stores 7:新类. The cell
    // editor is still open when cmdOK is clicked; that works because the cell already holds what
    // was typed. The empty fifth row is not stored.
    typeText(m_cellEditor, QStringLiteral(" 新类 "));
    button("cmdOK")->click();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->result(), int(QDialog::Accepted));
    EXPECT_EQ(saved(), QStringLiteral("1:凭证|2:科目表|7:新类"));
}

// When two rows share an ID, the save keeps the upper one, so sorting the grid changes which
// category survives.
TEST_F(CategoryEditorTest, HeaderDoubleClickSortsAndSaveKeepsFirstOfEqualIdsInTheNewOrder)
{
    FlexGrid &g = editor->grid();
    // "1.0" and "1" differ as text but are the same ID by value, which is what makes the two rows
    // collide at save time.
    g.setTextMatrix(2, 0, QStringLiteral("1.0")); // 科目 now has 凭证's ID
    doubleClickCell(m_tableGrid, 0, 1);           // Type descending (pinyin): 凭证, 科目, empty
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("Type↓"));
    EXPECT_EQ(g.textMatrix(1, 1), QStringLiteral("凭证"));
    doubleClickCell(m_tableGrid, 0, 1); // ascending: empty, 科目, 凭证
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("Type↑"));
    EXPECT_EQ(g.textMatrix(2, 1), QStringLiteral("科目"));
    // A double click on the header sorts and must not open the cell editor over the caption.
    EXPECT_FALSE(m_cellEditor->isVisible());
    // The rows now read empty, 科目 with 1.0, 凭证 with 1. Going down the grid, 科目 claims the ID, 凭证
    // is dropped as a repeat, and the ID is stored as 1.
    button("cmdOK")->click();
    EXPECT_EQ(saved(), QStringLiteral("1:科目"));
}

// Comparing the IDs as text would give 9, 2, 10, 1 in descending order; comparing them as numbers
// gives 10, 9, 2, 1.
TEST_F(CategoryEditorTest, IdColumnSortsByValue)
{
    f.addCategory(10, QStringLiteral("往来"));
    // The editor made in SetUp loaded its grid before category 10 existed, so a new one is needed.
    // Replacing it destroys the old widgets, so m_tableGrid is looked up again. m_cellEditor still
    // points into the old editor and must not be used in this test.
    editor = std::make_unique<CategoryEditor>(f.connection());
    m_tableGrid = editor->findChild<FlexGridView *>(QStringLiteral("grdTable"));
    editor->show();
    FlexGrid &g = editor->grid();
    // Header, three categories and the empty row, which is row 4 and receives the 9 below.
    ASSERT_EQ(g.rows(), 5);
    g.setTextMatrix(4, 0, QStringLiteral("9")); // typed into the new row
    // Holds the grid by reference, so each call reads the order of that moment. It starts at 1 to
    // leave out the header.
    auto ids = [&g] {
        QStringList out;
        for (int r = 1; r < g.rows(); ++r)
            out << g.textMatrix(r, 0);
        return out;
    };
    doubleClickCell(m_tableGrid, 0, 0);
    EXPECT_EQ(ids(), QStringList({"10", "9", "2", "1"}));
    doubleClickCell(m_tableGrid, 0, 0);
    EXPECT_EQ(ids(), QStringList({"1", "2", "9", "10"}));
    EXPECT_EQ(g.textMatrix(4, 1), QStringLiteral("往来")); // whole rows move
}

TEST_F(CategoryEditorTest, ExitDiscardsTheEdits)
{
    // Writes to the grid directly, bypassing the cell editor. The change reaches the database only
    // through cmdOK, so leaving by cmdExit drops it.
    editor->grid().setTextMatrix(1, 1, QStringLiteral("改了"));
    button("cmdExit")->click();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(saved(), QStringLiteral("1:凭证|2:科目"));
}

// The save has to be all or nothing: an error halfway through must bring back the rows it had
// already replaced.
TEST_F(CategoryEditorTest, FailingSaveIsReportedAndLosesNothing)
{
    // The trigger lets the first row in and refuses the second. By the time it fires, 凭证2 has been
    // accepted, so finding 凭证 in the table afterwards proves a rollback and not merely an early
    // stop.
    f.exec(QStringLiteral("create trigger boom before insert on [数据表分类] when new.[Type] = '科目' "
                          "begin select raise(abort, 'refused by trigger'); end"));
    editor->grid().setTextMatrix(1, 1, QStringLiteral("凭证2"));
    button("cmdOK")->click();
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.messages[0].text.contains(QStringLiteral("refused by trigger"))) << seam.lastText().toStdString();
    EXPECT_EQ(seam.messages[0].icon, ui::Icon::Exclamation);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(saved(), QStringLiteral("1:凭证|2:科目"));
    // Checks the column that this test never edits: each row's 说明 must come back as well, not only
    // its ID and name.
    EXPECT_EQ(f.column(QStringLiteral("select [说明] from [数据表分类]")), QStringLiteral("x|x"));
    // Still usable: after the user mends the row the save goes through.
    editor->grid().setTextMatrix(2, 1, QStringLiteral("科目表"));
    // Only row 2 was mended, yet 凭证2 is stored too, because the failed save left the first edit in
    // the grid.
    button("cmdOK")->click();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(saved(), QStringLiteral("1:凭证2|2:科目表"));
}

// Each case builds its own database, seam and editor, so this is a plain TEST and the cases can't
// affect one another.
TEST(CategoryEditorRefusedRow, TheMessageNamesTheRowAndWhyAndTheGridStaysAsTyped)
{
    const struct {
        const char *label;
        int row; // the grid row typed into (rows 1 and 2 hold 凭证 and 科目)
        QString id, name;
        QStringList said; // in the message's second line
    } cases[] = {
        {"fraction in an integer key",
         3,
         QStringLiteral("6.5"),
         QStringLiteral("新类"),
         {QStringLiteral("第 3 行"), QStringLiteral("ID 6.5"), QStringLiteral("名称“新类”"),
          QStringLiteral("只能存整数"), QStringLiteral("datatype mismatch")}},
        {"name a trigger refuses",
         2,
         QStringLiteral("2"),
         QStringLiteral("坏名"),
         {QStringLiteral("第 2 行"), QStringLiteral("ID 2"), QStringLiteral("名称“坏名”"),
          QStringLiteral("refused by trigger")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        DictFixture f;
        f.exec(QStringLiteral("drop table [数据表分类]"));
        // SQLite refuses a fraction in an integer primary key with "datatype mismatch", while an
        // ordinary integer column would simply keep 6.5. The table is therefore made anew with
        // that key instead of relying on the fixture's column type.
        f.exec(QStringLiteral("create table [数据表分类] (ID integer primary key, Type text)"));
        f.exec(QStringLiteral("insert into [数据表分类] values (1, '凭证'), (2, '科目')"));
        f.exec(QStringLiteral("create trigger boom before insert on [数据表分类] when new.[Type] = '坏名' "
                              "begin select raise(abort, 'refused by trigger'); end"));
        TestSeam seam;
        CategoryEditor editor(f.connection());
        editor.show();
        FlexGrid &g = editor.grid();
        g.setTextMatrix(c.row, 0, c.id);
        g.setTextMatrix(c.row, 1, c.name);
        // Text set directly in the grid does not append a row the way the cell editor does. This
        // adds the trailing empty row by hand, so the grid looks as it would after real typing.
        g.addItem(QString());
        // The snapshot takes in the header and the empty rows, so the comparison after the save
        // also notices a reordered grid or an added or removed row.
        QStringList typed;
        for (int r = 0; r < g.rows(); ++r)
            typed << g.textMatrix(r, 0) + u':' + g.textMatrix(r, 1);

        editor.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        ASSERT_EQ(seam.messages.size(), 1u);
        const QString text = seam.messages[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("报表分类没有保存，原有分类不变："))) << text.toStdString();
        // section with a start of 1 and no end returns everything after the first line break, so
        // the details have to follow the headline and can't be matched inside it.
        for (const QString &word : c.said)
            EXPECT_TRUE(text.section(u'\n', 1).contains(word)) << word.toStdString() << " in " << text.toStdString();
        EXPECT_TRUE(editor.isVisible());
        QStringList after;
        for (int r = 0; r < g.rows(); ++r)
            after << g.textMatrix(r, 0) + u':' + g.textMatrix(r, 1);
        EXPECT_EQ(after, typed);
        // In the first case rows 1 and 2 are fine and row 3 fails, so the stored pair must survive
        // a save that had already got past them.
        EXPECT_EQ(f.column(QStringLiteral("select [ID] || ':' || [Type] from [数据表分类] order by [ID]")),
                  QStringLiteral("1:凭证|2:科目"));
    }
}

TEST_F(CategoryEditorTest, MissingCategoryTableIsReportedAndNothingIsDeleted)
{
    // Renaming makes the table unavailable while its rows stay intact, so they can be compared
    // once the name is restored.
    f.exec(QStringLiteral("alter table [数据表分类] rename to [别的]"));
    // A second seam, made after the fixture's own, receives the messages of this editor and keeps
    // their count separate.
    TestSeam local;
    CategoryEditor broken(f.connection());
    // The constructor loads the categories, so the missing table is reported before the dialog is
    // shown. Clicking cmdOK must then report again, which makes the second message.
    ASSERT_EQ(local.messages.size(), 1u);
    broken.show();
    broken.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    EXPECT_EQ(local.messages.size(), 2u);
    EXPECT_TRUE(broken.isVisible());
    // saved() queries the table by its original name, so the rename has to be undone first.
    f.exec(QStringLiteral("alter table [别的] rename to [数据表分类]"));
    EXPECT_EQ(saved(), QStringLiteral("1:凭证|2:科目"));
}

TEST(CategoryEditorReadOnly, AccessDictionaryRefusesTheSave)
{
    TestSeam seam;
    const std::unique_ptr<Connection> dict = openAccessDictionary();
    ASSERT_TRUE(dict) << "the Access sample in " << fixturesDir().toStdString() << " is missing or writable";
    CategoryEditor editor(dict.get());
    // Loading from this file may already have reported something. Clearing here makes the single
    // message below belong to the save alone.
    seam.messages.clear();
    editor.show();
    editor.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.messages[0].text.contains(dict->readOnlyReason())) << seam.lastText().toStdString();
    EXPECT_TRUE(seam.messages[0].text.contains(QStringLiteral("norvane-dict")));
    EXPECT_TRUE(editor.isVisible());
}

// Opens the properties editor on one stored table. The apostrophes in the table name T'1 and the
// category it's would break any SQL that pasted them in unescaped, so the ordinary tests cover
// quoting too.
class PropertiesEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.addCategory(1, QStringLiteral("凭证"));
        f.addCategory(2, QStringLiteral("it's"));
        f.addTable(QStringLiteral("T'1"), QStringLiteral("旧名"), QString(), 1);
    }
    /// Shows the editor for a table and lets act work on it.
    void run(const QString &eng, const QString &chi, const QString &type, const std::function<void(QDialog &)> &act)
    {
        TablePropertiesEditor editor(f.connection(), {eng, chi, type});
        // The hook refers to act and is valid only until run returns, so each call installs its
        // own. The dialog also dies with run: whatever a test wants to know about it has to be
        // copied out inside act.
        seam.onDialog = [&](QDialog &d) {
            act(d);
            return d.result();
        };
        ui::execModal(editor);
    }
    QString row()
    {
        // In SQL, joining text with null gives null for the whole expression, so ifnull is needed
        // to make a missing category readable, as in "另名:null". The fixture holds one table, hence
        // one entry.
        return f.column(QStringLiteral("select [表中文名] || ':' || ifnull([类型], 'null') from [数据库表文档]"));
    }

    DictFixture f;
    TestSeam seam;
};

TEST_F(PropertiesEditorTest, LoadShowsTheTableAndItsCategory)
{
    run(QStringLiteral("T'1"), QStringLiteral("旧名"), QStringLiteral("it's"), [&](QDialog &d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("frmEditTable"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("修改表属性"));
        EXPECT_EQ(d.size(), QSize(twipsToPixels(3825), twipsToPixels(2025)));
        auto *m_nameFrame = d.findChild<QGroupBox *>(QStringLiteral("fraName"));
        EXPECT_EQ(m_nameFrame->title(), QStringLiteral("T'1"));
        auto *label3 = d.findChild<QLabel *>(QStringLiteral("Label3"));
        auto *label5 = d.findChild<QLabel *>(QStringLiteral("Label5"));
        EXPECT_EQ(label3->text(), QStringLiteral("表中文名"));
        EXPECT_EQ(label5->text(), QStringLiteral("分类"));
        // The element type is spelled out because a group box pointer and two label pointers have
        // no common type that the compiler would deduce by itself.
        for (QWidget *w : std::initializer_list<QWidget *>{m_nameFrame, label3, label5}) {
            EXPECT_EQ(w->font().family(), QStringLiteral("宋体")) << w->objectName().toStdString();
            EXPECT_DOUBLE_EQ(w->font().pointSizeF(), 10.5) << w->objectName().toStdString();
        }
        EXPECT_EQ(d.findChild<QLineEdit *>(QStringLiteral("txtName"))->text(), QStringLiteral("旧名"));
        EXPECT_EQ(d.findChild<QPushButton *>(QStringLiteral("cmdOK"))->text(), QStringLiteral("确定(&Y)"));
        EXPECT_EQ(d.findChild<QPushButton *>(QStringLiteral("cmdExit"))->text(), QStringLiteral("退出(&X)"));
        auto *cbo = d.findChild<QComboBox *>(QStringLiteral("cboTableName"));
        EXPECT_EQ(cbo->toolTip(), QStringLiteral("选择查询方式"));
        EXPECT_FALSE(cbo->isEditable());
        // The stored categories come first in ID order, and 其它, which is no row of the category
        // table, closes the list.
        EXPECT_EQ(comboItems(cbo), (QStringList{"凭证", "it's", "其它"}));
        EXPECT_EQ(cbo->currentText(), QStringLiteral("it's"));
    });
    // A category name that is no longer listed preselects the first; 确定 stores it.
    run(QStringLiteral("T'1"), QStringLiteral("旧名"), QStringLiteral("没了"), [&](QDialog &d) {
        EXPECT_EQ(d.findChild<QComboBox *>(QStringLiteral("cboTableName"))->currentText(), QStringLiteral("凭证"));
        d.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    EXPECT_EQ(row(), QStringLiteral("旧名:1"));
}

TEST_F(PropertiesEditorTest, SaveRules)
{
    struct Case {
        const char *eng;
        const char *name;
        const char *category;
        const char *expectedRow;
        const char *message; // empty: none, dialog closed
    };
    // The cases share one database and run in order, so each expected row builds on the one
    // before. The first trims the name and stores ID 2, the second stores null for 其它, and the
    // third is refused because only blanks remain. The last two match no table: they close
    // silently and leave 另名:null.
    const Case cases[] = {
        {"T'1", "  新名 ", "it's", "新名:2", ""},
        {"T'1", "另名", "其它", "另名:null", ""},
        {"T'1", "   ", "凭证", "另名:null", "请录入表中文名！"},
        {"none", "x", "凭证", "另名:null", ""},
        {"", "x", "凭证", "另名:null", ""},
    };
    for (const Case &c : cases) {
        seam.messages.clear();
        bool visibleAfter = false;
        bool focusOnName = false;
        run(QString::fromUtf8(c.eng), QStringLiteral("旧名"), QStringLiteral("凭证"), [&](QDialog &d) {
            auto *name = d.findChild<QLineEdit *>(QStringLiteral("txtName"));
            name->setText(QString::fromUtf8(c.name));
            auto *cbo = d.findChild<QComboBox *>(QStringLiteral("cboTableName"));
            cbo->setCurrentIndex(cbo->findText(QString::fromUtf8(c.category)));
            // Focus is moved off the name first, so finding it there afterwards shows that the
            // refusal put it back.
            d.findChild<QPushButton *>(QStringLiteral("cmdExit"))->setFocus();
            d.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
            // Read inside the callback, because the dialog no longer exists once run returns.
            visibleAfter = d.isVisible();
            focusOnName = d.focusWidget() == name;
        });
        EXPECT_EQ(row().toStdString(), std::string(c.expectedRow)) << c.eng << "/" << c.name;
        if (*c.message) {
            ASSERT_EQ(seam.messages.size(), 1u) << c.name;
            EXPECT_EQ(seam.messages[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(seam.messages[0].icon, ui::Icon::Question);
            EXPECT_EQ(seam.messages[0].title, QStringLiteral("Norvane"));
            EXPECT_EQ(seam.messages[0].buttons, ui::Buttons::Ok);
            EXPECT_TRUE(visibleAfter);
            EXPECT_TRUE(focusOnName);
        } else {
            EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
            EXPECT_FALSE(visibleAfter) << c.eng << "/" << c.name;
        }
    }
}

TEST_F(PropertiesEditorTest, ReadOnlyDictionaryIsReportedAndLosesNothing)
{
    // query_only is a setting of a single SQLite connection, so it is issued on the fixture's own.
    // Reads still work and the editor can load, while a write fails with SQLite's "readonly"
    // error.
    f.conn().call([&] { QSqlQuery(QStringLiteral("PRAGMA query_only=1"), f.conn().database()); });
    bool visibleAfter = false;
    run(QStringLiteral("T'1"), QStringLiteral("旧名"), QStringLiteral("凭证"), [&](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(QStringLiteral("新名"));
        d.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        visibleAfter = d.isVisible();
    });
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.messages[0].text.contains(QStringLiteral("readonly"))) << seam.lastText().toStdString();
    EXPECT_TRUE(visibleAfter);
    EXPECT_EQ(row(), QStringLiteral("旧名:1"));
}

TEST(PropertiesEditorAccess, AccessDictionaryRefusesTheSave)
{
    TestSeam seam;
    const std::unique_ptr<Connection> dict = openAccessDictionary();
    ASSERT_TRUE(dict) << "the Access sample in " << fixturesDir().toStdString() << " is missing or writable";
    TablePropertiesEditor editor(dict.get(), {QStringLiteral("T"), QStringLiteral("表"), QString()});
    bool visibleAfter = false;
    seam.onDialog = [&](QDialog &d) {
        d.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        visibleAfter = d.isVisible();
        return 0;
    };
    ui::execModal(editor);
    // Loading may report as well, so the number of messages is left open and the last one, which
    // follows the click, is the one examined.
    ASSERT_FALSE(seam.messages.empty());
    EXPECT_TRUE(seam.lastText().contains(dict->readOnlyReason())) << seam.lastText().toStdString();
    EXPECT_TRUE(visibleAfter);
}

} // namespace
} // namespace nv::test
