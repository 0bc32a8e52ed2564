// The script window's editor: SQL colouring, line numbers, a fixed-pitch
// font, scroll bars, the text handed in and out unchanged (Chinese, line
// breaks), in the window's own size and place.

#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "tableview/ScriptWindow.h"
#include "tableview/SqlEditor.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"

#include <QFontInfo>
#include <QPushButton>
#include <QTest>
#include <Qsci/qscilexersql.h>

using namespace nv;

namespace {

// Reads the literal's bytes as UTF-8, so the Chinese expectations do not depend on the machine's
// 8-bit code page.
QString U(const char *s)
{
    return QString::fromUtf8(s);
}

using ScriptEditor = test::TableViewTest;

// The window is caught inside the dialog hook but examined after openScriptWindow has returned, so
// the view must keep the closed window alive; view therefore stays in scope to the end of the
// test.
TEST_F(ScriptEditor, IsAnSqlEditorInTheWindowsPlace)
{
    auto view = makeView();
    ScriptWindow *window = nullptr;
    QString prefilled;
    // Stands in for the user: it reads the text as the window opens and answers Rejected, so no
    // script is run and the checks below see the window as it was built.
    seam.onDialog = [&](QDialog &d) {
        window = dynamic_cast<ScriptWindow *>(&d);
        if (window)
            prefilled = window->scriptText();
        return int(QDialog::Rejected);
    };
    view->openScriptWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(prefilled, QStringLiteral("select * from Accinformation where 1=1 "));

    auto *editor = window->findChild<QsciScintilla *>(QStringLiteral("txtSQL"));
    ASSERT_NE(editor, nullptr);
    // The lookups by base class and by own class must give one pointer, which shows that txtSQL is
    // the SqlEditor itself and not a plain QsciScintilla.
    EXPECT_EQ(editor, window->findChild<SqlEditor *>(QStringLiteral("txtSQL")));
    EXPECT_EQ(editor->accessibleName(), U("脚本"));
    auto *lexer = dynamic_cast<QsciLexerSQL *>(editor->lexer());
    ASSERT_NE(lexer, nullptr);
    EXPECT_STREQ(lexer->language(), "SQL");
    EXPECT_TRUE(editor->marginLineNumbers(0));
    EXPECT_GT(editor->marginWidth(0), 0);
    // The cast is needed because QsciLexerSQL declares defaultFont(int), which hides the base
    // class's overload without an argument.
    const QFont font = static_cast<QsciLexer *>(lexer)->defaultFont();
    EXPECT_TRUE(font.fixedPitch() || font.styleHint() == QFont::TypeWriter) << font.family().toStdString();
    EXPECT_EQ(lexer->font(QsciLexerSQL::Keyword).family(), lexer->font(QsciLexerSQL::Default).family());
    EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // Keywords are told apart from names: "select" is styled as a keyword.
    window->setScriptText(QStringLiteral("select cName from Item"));
    // Scintilla styles text lazily, as it is painted. Colouring from 0 to -1 (the end) forces it
    // now; without it the style bytes read next could be stale or unset.
    editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    // Position 1 is the first "e" of "select"; position 8 is the "N" of "cName", since the name
    // starts at 7.
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 1), long(QsciLexerSQL::Keyword));
    EXPECT_NE(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 8), long(QsciLexerSQL::Keyword));
    // Whatever their case: the condition builder writes " And ", many users "SELECT".
    window->setScriptText(QStringLiteral("SELECT * FROM Item WHERE 1=1  And (cName = 'x')"));
    editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    // The positions fall inside SELECT (1), FROM (9 to 12), WHERE (19 to 23) and And (30 to 32).
    // Scintilla counts bytes, which equal characters here because the text is ASCII.
    for (int pos : {1, 10, 20, 30})
        EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, pos), long(QsciLexerSQL::Keyword))
            << "at " << pos;

    // Size and buttons as before.
    EXPECT_EQ(window->windowTitle(), U("脚本编辑器"));
    EXPECT_EQ(window->size(), QSize(twipsToPixels(9585), twipsToPixels(4350)));
    auto twips = [](const QWidget *w) {
        return QRect(pixelsToTwips(w->x()), pixelsToTwips(w->y()), pixelsToTwips(w->width()),
                     pixelsToTwips(w->height()));
    };
    // Widgets sit on whole pixels and one pixel spans several twips, so a position turned into
    // pixels and back may be off by up to a pixel.
    const int slack = pixelsToTwips(1);
    const QRect e = twips(editor);
    EXPECT_NEAR(e.x(), 120, slack);
    EXPECT_NEAR(e.y(), 120, slack);
    EXPECT_NEAR(e.width(), 9255, slack);
    EXPECT_NEAR(e.height(), 3615, slack);
    auto *run = window->findChild<QPushButton *>(QStringLiteral("cmdRun"));
    auto *exit = window->findChild<QPushButton *>(QStringLiteral("cmdExit"));
    ASSERT_TRUE(run && exit);
    EXPECT_EQ(run->text(), U("执行(&Y)"));
    EXPECT_EQ(exit->text(), U("退出(&X)"));
    // In twips, Run ends at 7320 + 1005 = 8325 and Exit starts at 8400, leaving a gap of 75; the
    // row at 3960 lies below the editor's end at 120 + 3615 = 3735.
    for (const auto &[button, left] : {std::pair{run, 7320}, std::pair{exit, 8400}}) {
        EXPECT_NEAR(twips(button).x(), left, slack);
        EXPECT_NEAR(twips(button).y(), 3960, slack);
        EXPECT_NEAR(twips(button).width(), 1005, slack);
        EXPECT_NEAR(twips(button).height(), 300, slack);
    }
}

TEST_F(ScriptEditor, TextRoundTripsAndTheAcceptedScriptIsExactlyIt)
{
    // The cases are an empty text, a Chinese literal, line breaks with a tab and a trailing
    // newline, and a character outside the BMP, which takes two UTF-16 units and four UTF-8 bytes.
    const QStringList texts = {QString(), U("select * from Item where cName = '螺母'"),
                               U("-- 注释：存货\nselect id,\n\tcName\nfrom Item\n"), U("select '𠀀' as x")};
    SqlEditor editor;
    // One editor takes all the texts in turn, so each must also replace the one before it
    // completely.
    for (const QString &t : texts) {
        editor.setPlainText(t);
        EXPECT_EQ(editor.toPlainText(), t);
        EXPECT_EQ(editor.text(), t);
    }
    // Typed by the user: the keys land as text.
    editor.setPlainText(QString());
    editor.show();
    editor.setFocus();
    QTest::keyClicks(&editor, QStringLiteral("select 1"));
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("select 1"));

    // The script the window accepts is the editor's text, Chinese literal and line breaks included.
    auto view = makeView();
    const QString script = U("select id, cName\nfrom Item\nwhere cName = '螺母'");
    runScript(*view, script);
    ASSERT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(view->script(), script);
    EXPECT_EQ(view->mode(), TableView::Mode::Script);
    // Three heading rows come before the data, so the single matching row is row 3, and column 1
    // is cName.
    ASSERT_EQ(view->viewGrid().rows(), 4);
    EXPECT_EQ(view->viewGrid().textMatrix(3, 1), U("螺母"));
}

} // namespace
