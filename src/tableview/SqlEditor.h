#pragma once

#include <QString>
#include <Qsci/qsciscintilla.h>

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

private:
    void fitLineNumberMargin();

    QsciLexerSQL *m_lexer;
};

} // namespace nv
