/*
 * Cuts a script into batches at its GO lines in one pass. The open comment depth and open quote
 * carry over from line to line, and a line is tested as a separator only when neither is open.
 * Other lines update that state and join the current batch, which the next GO or the end of the
 * text closes.
 */
#include "db/ScriptBatches.h"

#include <QRegularExpression>

namespace nv {

namespace {

// The state a line ends in: inside a block comment, or a quoted text or name.
struct Scan {
    int comment = 0; // depth of /* */ (T-SQL nests them)
    QChar quote;     // ', " or ] while inside one
};

void scanLine(const QString &line, Scan &s)
{
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        const QChar next = i + 1 < n ? line[i + 1] : QChar();
        if (s.comment > 0) {
            if (c == u'*' && next == u'/') {
                --s.comment;
                ++i;
            } else if (c == u'/' && next == u'*') {
                ++s.comment;
                ++i;
            }
        } else if (!s.quote.isNull()) {
            if (c == s.quote) {
                if (next == s.quote)
                    ++i; // doubled: stands for itself
                else
                    s.quote = QChar();
            }
        } else if (c == u'-' && next == u'-') {
            return; // the rest of the line is a comment
        } else if (c == u'/' && next == u'*') {
            ++s.comment;
            ++i;
        } else if (c == u'\'' || c == u'"') {
            s.quote = c;
        } else if (c == u'[') {
            s.quote = u']';
        }
    }
}

} // namespace

QList<ScriptBatch> splitBatches(const QString &script)
{
    static const QRegularExpression go(QStringLiteral("^\\s*go(?:\\s+(\\d+))?\\s*(?:--.*)?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    QList<ScriptBatch> out;
    QString current;
    bool split = false;
    Scan scan;
    auto flush = [&](int count) {
        if (!current.trimmed().isEmpty())
            out.append({current, count});
        current.clear();
    };
    const QStringList lines = script.split(u'\n');
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString &line = lines[k];
        if (scan.comment == 0 && scan.quote.isNull()) {
            const QRegularExpressionMatch m = go.match(QString(line).remove(u'\r'));
            if (m.hasMatch()) {
                const int count = m.captured(1).isEmpty() ? 1 : m.captured(1).toInt();
                // "GO 0" runs once, and so does a count too large for int, for which toInt gives
                // 0.
                flush(std::max(count, 1));
                split = true;
                continue;
            }
        }
        scanLine(line, scan);
        current += line;
        if (k + 1 < lines.size())
            current += u'\n';
    }
    // Without a separator even an empty text comes back as one batch, while a script of GO lines
    // alone gives an empty list.
    if (!split)
        return {ScriptBatch{script, 1}};
    flush(1);
    return out;
}

} // namespace nv
