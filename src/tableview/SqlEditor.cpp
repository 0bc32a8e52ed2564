/*
 * Sets up a Scintilla editor for SQL and adds name completion, hover captions and an error-line
 * mark. Scintilla counts positions in UTF-8 bytes while the completion works on QString indexes,
 * so characterAt and bytePositionOf convert between them. A typed character queues
 * showCompletions, which asks the completion object for names and opens a user list; a chosen
 * entry comes back through insertCompletion, which replaces the word before the caret. Without a
 * completion object nothing is offered and hovering shows nothing.
 */
#include "tableview/SqlEditor.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QTimer>
#include <QToolTip>
#include <Qsci/qscilexersql.h>

#include "ui/UiSeam.h"

namespace nv {

namespace {

/// The indicator that boxes the error line's text.
constexpr int ErrorIndicator = 8;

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
    // Tracking only widens the range, so it has to start small for short texts to need no bar.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);

    setWrapMode(WrapNone);
    setIndentationsUseTabs(false);
    setTabWidth(4);
    setAutoIndent(true);
    setBraceMatching(SloppyBraceMatch);
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(245, 245, 235));

    connect(this, &QsciScintilla::linesChanged, this, &SqlEditor::fitLineNumberMargin);

    // The error line: a light red background across the line.
    // (a box over its text too, which the caret line's colour does not hide).
    m_errorMarker = markerDefine(QsciScintilla::Background);
    setMarkerBackgroundColor(QColor(255, 205, 205), m_errorMarker);
    SendScintilla(SCI_INDICSETSTYLE, ErrorIndicator, INDIC_STRAIGHTBOX);
    SendScintilla(SCI_INDICSETFORE, ErrorIndicator, QColor(220, 0, 0));
    SendScintilla(SCI_INDICSETALPHA, ErrorIndicator, 70);
    SendScintilla(SCI_INDICSETOUTLINEALPHA, ErrorIndicator, 200);
    SendScintilla(SCI_INDICSETUNDER, ErrorIndicator, 1);

    // Completion lists name and caption; the name goes in.
    SendScintilla(SCI_AUTOCSETIGNORECASE, 1);
    SendScintilla(SCI_AUTOCSETMAXWIDTH, 0);
    SendScintilla(SCI_AUTOCSETMAXHEIGHT, 12);
    connect(this, &QsciScintilla::userListActivated, this,
            [this](int, const QString &item) { insertCompletion(item); });
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, &SqlEditor::typed);
    SendScintilla(SCI_SETMOUSEDWELLTIME, 500);
    connect(this, &QsciScintillaBase::SCN_DWELLSTART, this, &SqlEditor::hoverStarted);
    connect(this, &QsciScintillaBase::SCN_DWELLEND, this, [] { QToolTip::hideText(); });
}

// Decodes the bytes before the position and counts the result: in 表a, byte 3 is index 1 and byte 4
// is index 2. Positions outside the text are clamped to its ends.
int SqlEditor::characterAt(int bytePosition) const
{
    // The text is UTF-8 inside the editor.
    const QByteArray bytes = text().toUtf8();
    return int(QString::fromUtf8(bytes.left(std::clamp(bytePosition, 0, int(bytes.size())))).size());
}

int SqlEditor::bytePositionOf(int character) const
{
    return int(text().left(character).toUtf8().size());
}

void SqlEditor::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is masked out so that it cannot spoil the match; with Shift or Alt added,
    // the key goes to the base class.
    if (event->key() == Qt::Key_Space && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        showCompletions();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

void SqlEditor::typed(int ch)
{
    if (!m_completion)
        return;
    // A code that needs two UTF-16 units becomes a null character, which offers nothing and closes
    // an open list.
    const QChar c = ch < 0x10000 ? QChar(ch) : QChar();
    if (c == u'.' || c.isLetter() || c.unicode() >= 0x3400) {
        // Once the editor has done with the character (it closes a list
        // that was open as the character came).
        if (!m_completionQueued) {
            // Characters that arrive before the timer fires share one showCompletions call.
            m_completionQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_completionQueued = false;
                showCompletions();
            });
        }
    } else if (isListActive()) {
        cancelList();
    }
}

int SqlEditor::showCompletions()
{
    m_offered.clear();
    if (!m_completion)
        return 0;
    const QString all = text();
    const int caret = characterAt(int(SendScintilla(SCI_GETCURRENTPOS)));
    int start = caret;
    const std::vector<CompletionItem> items = m_completion->candidates(all, caret, &start);
    // Two spaces separate name and caption; insertCompletion cuts the entry at the first pair, so
    // both must change together.
    for (const CompletionItem &i : items)
        m_offered << (i.caption.isEmpty() ? i.name : i.name + QStringLiteral("  ") + i.caption);
    if (m_offered.isEmpty()) {
        if (isListActive())
            cancelList();
        return 0;
    }
    // A user list only reports the choice; the text itself is changed in insertCompletion.
    showUserList(1, m_offered);
    return int(m_offered.size());
}

void SqlEditor::insertCompletion(const QString &item)
{
    const QString name = item.section(QStringLiteral("  "), 0, 0);
    const QString all = text();
    const int caret = characterAt(int(SendScintilla(SCI_GETCURRENTPOS)));
    int start = caret;
    // Called just for the word's start, computed anew because the text may have changed since the
    // list opened. Without a completion object, start stays at the caret and the name is inserted
    // there.
    if (m_completion)
        m_completion->candidates(all, caret, &start);
    SendScintilla(SCI_SETSEL, bytePositionOf(start), bytePositionOf(caret));
    replaceSelectedText(name);
}

QString SqlEditor::captionAtCharacter(int position) const
{
    return m_completion ? m_completion->captionAt(text(), position) : QString();
}

void SqlEditor::hoverStarted(int position, int x, int y)
{
    if (position < 0)
        return;
    const QString caption = captionAtCharacter(characterAt(position));
    if (!caption.isEmpty())
        QToolTip::showText(viewport()->mapToGlobal(QPoint(x, y + 16)), ui::plainToolTip(caption), this);
}

void SqlEditor::markErrorLine(int line)
{
    // The old mark goes first, so a line outside the text, such as 3 in a text of three lines,
    // clears it and leaves errorLine at -1.
    markerDeleteAll(m_errorMarker);
    // Clearing and filling a range both act on the current indicator.
    SendScintilla(SCI_SETINDICATORCURRENT, ErrorIndicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0, SendScintilla(SCI_GETLENGTH));
    m_errorLine = line >= 0 && line < lines() ? line : -1;
    if (m_errorLine < 0)
        return;
    markerAdd(m_errorLine, m_errorMarker);
    const long from = SendScintilla(SCI_POSITIONFROMLINE, m_errorLine);
    const long to = SendScintilla(SCI_GETLINEENDPOSITION, m_errorLine);
    // An empty line has no text to box and gets just the background.
    if (to > from)
        SendScintilla(SCI_INDICATORFILLRANGE, from, to - from);
    setCursorPosition(m_errorLine, 0);
    ensureLineVisible(m_errorLine);
}

SqlEditor::~SqlEditor() = default;

void SqlEditor::setPlainText(const QString &text)
{
    setText(text);
    SendScintilla(SCI_SETSCROLLWIDTH, 1); // the horizontal bar measures the new text afresh
    // Without this, undo would bring back the text shown before.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setCursorPosition(0, 0);
}

// The width is that of a sample string: 099 for up to 99 lines, 0250 for 250, so the margin
// changes when the line count gains or loses a digit.
void SqlEditor::fitLineNumberMargin()
{
    // Room for the digits of the last line number and a little air.
    setMarginWidth(0, QStringLiteral("0") + QString::number(qMax(lines(), 99)));
}

} // namespace nv
