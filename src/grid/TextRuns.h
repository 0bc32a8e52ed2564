#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <utility>

namespace nv {

/// The cells' texts laid out once for drawing: a grid shows the same texts
/// paint after paint (while a big table is read, scrolled or selected), and
/// laying text out is most of a paint's cost. Each text is shaped once for
/// both its width and its drawing. Kept for one font; at most MaxTexts texts
/// (then it starts afresh).
class TextRuns {
public:
    /// The font the texts are laid out in (a new one starts afresh).
    void setFont(const QFont &font);
    /// The text laid out, ready for QPainter::drawStaticText; valid until the next call.
    const QStaticText &run(const QString &text);
    /// The text cut to `width` pixels with "…" at its end (QFontMetrics::elidedText), laid out.
    const QStaticText &elided(const QString &text, int width);
    void clear()
    {
        m_runs.clear();
        m_elided.clear();
    }

    static constexpr qsizetype MaxTexts = 8192;

private:
    QFont m_font;
    QHash<QString, QStaticText> m_runs;
    QHash<std::pair<QString, int>, QStaticText> m_elided;
};

} // namespace nv
