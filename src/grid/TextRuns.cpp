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

const QStaticText &TextRuns::run(const QString &text, const QFont &font)
{
    if (font != m_font) {
        clear();
        m_font = font;
    }
    auto it = m_runs.find(text);
    if (it != m_runs.end())
        return *it;
    if (m_runs.size() >= MaxTexts)
        m_runs.clear();
    return *m_runs.insert(text, laidOut(text, font));
}

const QStaticText &TextRuns::elided(const QString &text, int width, const QFont &font)
{
    if (font != m_font) {
        clear();
        m_font = font;
    }
    const std::pair<QString, int> key(text, width);
    auto it = m_elided.find(key);
    if (it != m_elided.end())
        return *it;
    if (m_elided.size() >= MaxTexts)
        m_elided.clear();
    return *m_elided.insert(key, laidOut(QFontMetrics(font).elidedText(text, Qt::ElideRight, width), font));
}

} // namespace nv
