// The script editor completes the dictionary's tables and fields, each with
// its Chinese name, by name, by caption and by a caption's pinyin initials,
// and shows a name's caption on hover; the picker's field search opens the
// table with that field's column current.

#include "dictionary/TablePicker.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "tableview/ScriptWindow.h"
#include "tableview/SqlEditorCompletion.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

using namespace nv;

namespace {

QString U(const char *s)
{
    return QString::fromUtf8(s);
}

using ScriptCompletion = test::TableViewTest;

/// Chinese text as an input method hands it over.
void typeChinese(QWidget *w, const QString &text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

TEST(PinyinInitials, ComeFromTheCodePagesOrderOfLevelOneHanzi)
{
    const std::pair<const char *, const char *> cases[] = {
        {"借方金额", "jfje"}, {"科目编码", "kmbm"}, {"摘要", "zy"},     {"啊", "a"}, {"座", "z"},
        {"A1 摘要", "a1zy"},  {"日期", "rq"},       {"（备注）", "bz"}, {"", ""},    {"鑫", ""}, // level 2: none
    };
    for (const auto &[text, want] : cases)
        EXPECT_EQ(pinyinInitials(U(text)), QString::fromLatin1(want)) << text;
}

TEST_F(ScriptCompletion, OffersTablesAndFieldsWithCaptionsAndInsertsTheName)
{
    auto view = makeView();
    SqlEditor *editor = nullptr;
    struct Step {
        const char *before; // the text, the caret at its end
        QStringList offered;
    };
    const Step steps[] = {
        // A table by the start of its name, with its Chinese name.
        {"select * from Ar", {U("Area  地区")}},
        // After "table.": its fields in order, with their captions.
        {"select Area.", {U("cCode  地区编码"), U("cName  地区名称"), U("cMemo  备注"), U("dDate  日期")}},
        // An alias stands for its table.
        {"select a.cN", {U("cName  地区名称")}},
        // Chinese: the fields of the named table whose captions hold it.
        {"select * from Area where 名称", {U("cName  地区名称")}},
        // Pinyin initials of a caption.
        {"select * from Area where dqb", {U("cCode  地区编码")}},
        // Only the tables of the statement at the caret count.
        {"select * from Item; select * from Area where 名称", {U("cName  地区名称")}},
        {"select * from Area\nGO\nselect * from Item where 名称", {U("cName  存货名称")}},
    };
    seam.onDialog = [&](QDialog &d) {
        auto *w = dynamic_cast<ScriptWindow *>(&d);
        EXPECT_NE(w, nullptr);
        if (!w)
            return int(QDialog::Rejected);
        editor = w->findChild<SqlEditor *>(QStringLiteral("txtSQL"));
        EXPECT_NE(editor->completion(), nullptr);
        for (const Step &s : steps) {
            QString text = U(s.before);
            if (text.startsWith(QStringLiteral("select a.")))
                text += QStringLiteral(" from Area a");
            w->setScriptText(text);
            editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                                  static_cast<unsigned long>(U(s.before).toUtf8().size()));
            editor->showCompletions();
            EXPECT_EQ(editor->offered(), s.offered) << s.before;
        }
        // Typed through the keyboard: the list comes by itself and Enter puts the name in.
        w->setScriptText(QStringLiteral("select * from Area where "));
        editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        typeChinese(editor, U("编码"));
        QApplication::processEvents();
        EXPECT_TRUE(editor->isListActive());
        EXPECT_EQ(editor->offered(), QStringList{U("cCode  地区编码")});
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(w->scriptText(), QStringLiteral("select * from Area where cCode"));
        QTest::keyClicks(editor, QStringLiteral(" = '01' and Area."));
        QApplication::processEvents();
        EXPECT_TRUE(editor->isListActive());
        EXPECT_EQ(editor->offered().size(), 4);
        QTest::keyClick(editor, Qt::Key_Escape);
        // Hovering a name shows its caption.
        const QString t = w->scriptText();
        EXPECT_EQ(editor->captionAtCharacter(int(t.indexOf(QStringLiteral("cCode"))) + 1), U("地区编码"));
        EXPECT_EQ(editor->captionAtCharacter(int(t.indexOf(QStringLiteral("Area")))), U("地区"));
        EXPECT_EQ(editor->captionAtCharacter(int(t.indexOf(QStringLiteral("where")))), QString());
        w->leave();
        return d.result();
    };
    view->openScriptWindow();
    ASSERT_NE(editor, nullptr);
}

TEST_F(ScriptCompletion, APickedFieldOpensItsTableWithTheColumnCurrent)
{
    auto view = makeView();
    view->resize(900, 600);
    view->show();
    seam.onDialog = [&](QDialog &d) {
        auto *picker = dynamic_cast<TablePicker *>(&d);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return int(QDialog::Rejected);
        auto *mode = picker->findChild<QComboBox *>(QStringLiteral("cboFilter"));
        auto *text = picker->findChild<QLineEdit *>(QStringLiteral("txtFilter"));
        mode->setCurrentIndex(TablePicker::FieldSearch);
        typeChinese(text, U("日期"));
        EXPECT_EQ(picker->grid().textMatrix(1, 0), QStringLiteral("Area"));
        EXPECT_EQ(picker->grid().textMatrix(1, 2), QStringLiteral("dDate"));
        QTest::keyClick(text, Qt::Key_Return); // to the list
        QTest::keyClick(picker->findChild<FlexGridView *>(QStringLiteral("grdTable")), Qt::Key_Return);
        return d.result();
    };
    view->openTablePicker();
    EXPECT_EQ(view->tableName(), QStringLiteral("Area"));
    const FlexGrid &g = view->viewGrid();
    ASSERT_GT(g.rows(), g.fixedRows());
    EXPECT_EQ(g.textMatrix(1, g.col()), QStringLiteral("dDate"));
    EXPECT_GE(g.row(), g.fixedRows());
    EXPECT_FALSE(view->viewGridView().visualCellRect(g.row(), g.col()).isEmpty());
}

} // namespace
