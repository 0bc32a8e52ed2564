#pragma once

#include "tableview/SqlEditorCompletion.h"

#include <QString>
#include <Qsci/qsciscintilla.h>
#include <memory>

class QsciLexerSQL;

namespace nv {

/// The script window's editor: SQL keywords, strings, numbers and comments
/// coloured, line numbers in the left margin, a fixed-pitch font, scroll
/// bars when the text needs them. Texts go in and out whole, as Unicode.
class SqlEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit SqlEditor(QWidget *parent = nullptr);
    ~SqlEditor() override;

    /// Replaces the whole text (the caret goes to the start, undo starts afresh).
    void setPlainText(const QString &text);
    /// The whole text as the user sees it.
    QString toPlainText() const { return text(); }

    /// The dictionary's tables and fields, for completion and hover captions
    /// (shared, not copied; null for none).
    void setCompletion(std::shared_ptr<const SqlCompletion> completion) { m_completion = std::move(completion); }
    const SqlCompletion *completion() const { return m_completion.get(); }
    /// Offers the names for the word before the caret (typing does it by
    /// itself after a letter, a Chinese character or "."; Ctrl+Space too).
    /// Returns how many were offered.
    int showCompletions();
    /// The names offered last ("name  caption" each).
    const QStringList &offered() const { return m_offered; }
    /// Puts the offered name in place of the word being typed.
    void insertCompletion(const QString &item);
    /// The caption of the name at a character position of the text (what
    /// hovering over it shows).
    QString captionAtCharacter(int position) const;

    /// Marks a line (0-based) as the one a script error names, and moves the
    /// caret there; -1 marks none.
    void markErrorLine(int line);
    void clearErrorMark() { markErrorLine(-1); }
    int errorLine() const { return m_errorLine; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitLineNumberMargin();
    void typed(int ch);
    void hoverStarted(int position, int x, int y);
    /// Character index in text() of a Scintilla byte position, and back.
    int characterAt(int bytePosition) const;
    int bytePositionOf(int character) const;

    QsciLexerSQL *m_lexer;
    std::shared_ptr<const SqlCompletion> m_completion;
    QStringList m_offered;
    int m_errorLine = -1;
    bool m_completionQueued = false;
    int m_errorMarker = -1;
};

} // namespace nv
