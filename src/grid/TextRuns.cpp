/*
 * Keeps laid-out texts in two hashes, one keyed by the text and one by the text with its width. A
 * lookup lays a text out only on a miss, in m_font, so setFont empties both when the font changes.
 */
#include "grid/TextRuns.h"

#include <QFontMetrics>
#include <QTransform>

namespace nv {

namespace {

QStaticText laidOut(const QString &text, const QFont &font)
{
    QStaticText run(text);
    run.setTextFormat(Qt::PlainText);
    run.setPerformanceHint(QStaticText::AggressiveCaching);
    run.prepare(QTransform(), font);
    return run;
}

} // namespace

void TextRuns::setFont(const QFont &font)
{
    if (font == m_font)
        return;
    clear();
    m_font = font;
}

const QStaticText &TextRuns::run(const QString &text)
{
    auto it = m_runs.find(text);
    if (it != m_runs.end())
        return *it;
    // Emptied before the insert, so the reference returned below is to an entry still in the hash.
    if (m_runs.size() >= MaxTexts)
        m_runs.clear();
    return *m_runs.insert(text, laidOut(text, m_font));
}

const QStaticText &TextRuns::elided(const QString &text, int width)
{
    const std::pair<QString, int> key(text, width);
    auto it = m_elided.find(key);
    if (it != m_elided.end())
        return *it;
    if (m_elided.size() >= MaxTexts)
        m_elided.clear();
    return *m_elided.insert(key, laidOut(QFontMetrics(m_font).elidedText(text, Qt::ElideRight, width), m_font));
}

} // namespace nv
