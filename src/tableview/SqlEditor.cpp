#include "tableview/SqlEditor.h"

#include <QFontDatabase>
#include <Qsci/qscilexersql.h>

namespace nv {

namespace {

QFont editorFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    return f;
}

} // namespace

SqlEditor::SqlEditor(QWidget *parent) : QsciScintilla(parent), m_lexer(new QsciLexerSQL(this))
{
    setUtf8(true);
    setEolMode(EolUnix);
    const QFont font = editorFont();
    m_lexer->setDefaultFont(font);
    m_lexer->setFont(font); // every style: the keywords keep the column grid
    m_lexer->setFoldComments(true);
    setLexer(m_lexer);

    setMarginType(0, NumberMargin);
    setMarginLineNumbers(0, true);
    setMarginsFont(font);
    fitLineNumberMargin();
    setMarginWidth(1, 0); // no symbol margin

    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1); // the horizontal bar follows the longest line
    SendScintilla(SCI_SETSCROLLWIDTH, 1);

    setWrapMode(WrapNone);
    setIndentationsUseTabs(false);
    setTabWidth(4);
    setAutoIndent(true);
    setBraceMatching(SloppyBraceMatch);
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(245, 245, 235));

    connect(this, &QsciScintilla::linesChanged, this, &SqlEditor::fitLineNumberMargin);
}

SqlEditor::~SqlEditor() = default;

void SqlEditor::setPlainText(const QString &text)
{
    setText(text);
    SendScintilla(SCI_SETSCROLLWIDTH, 1); // the horizontal bar measures the new text afresh
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setCursorPosition(0, 0);
}

void SqlEditor::fitLineNumberMargin()
{
    // Room for the digits of the last line number and a little air.
    setMarginWidth(0, QStringLiteral("0") + QString::number(qMax(lines(), 99)));
}

} // namespace nv
