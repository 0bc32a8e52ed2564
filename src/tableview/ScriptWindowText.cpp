/*
 * Turns script files into text and back, finds UPDATE and DELETE statements without a WHERE, and
 * maps a server's error line to an editor line. The write check first cuts the script into tokens
 * that carry their bracket depth, so the later scan need not handle comments or quoting and can
 * tell a sub-query's WHERE from the statement's own. The functions keep no state between calls;
 * decodeScript reports the encoding that encodeScript needs to write the file back alike.
 */
#include "tableview/ScriptWindowText.h"

#include "db/DbTypes.h"
#include "db/ScriptBatches.h"
#include "text/Encoding.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace nv {

QString decodeScript(const QByteArray &bytes, ScriptEncoding *encoding)
{
    const auto tell = [&](ScriptEncoding e) {
        if (encoding)
            *encoding = e;
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        tell(ScriptEncoding::Utf8Bom);
        return QString::fromUtf8(bytes.mid(3));
    }
    // Stateless makes a sequence cut off at the end of the bytes an error too, instead of holding
    // it back for a next call. Pure ASCII passes and so counts as UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        tell(ScriptEncoding::Utf8);
        return text;
    }
    tell(ScriptEncoding::Gbk);
    return fromCp936(bytes);
}

QByteArray encodeScript(const QString &text, ScriptEncoding encoding)
{
    switch (encoding) {
    case ScriptEncoding::Gbk:
        return toCp936(text);
    case ScriptEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case ScriptEncoding::Utf8:
        break;
    }
    return text.toUtf8();
}

bool canEncode(const QString &text, ScriptEncoding encoding)
{
    if (encoding != ScriptEncoding::Gbk)
        return true;
    // Converts there and back: a character that code page 936 lacks returns as something else, so
    // the texts differ.
    return fromCp936(toCp936(text)) == text;
}

namespace {

/// A script's words and punctuation outside comments and quoted texts, with
/// the bracket depth each stands at.
struct Token {
    QString text;      // a word, a bracketed or double-quoted name, or one character
    int depth = 0;     // of round brackets
    bool name = false; // a word or quoted name
};

// Both round brackets carry the inner depth: a(b) gives a at 0, then (, b and ) at 1. A surplus )
// leaves the depth at 0. A quoted text shrinks to one '' token, so words in it cannot pass for
// keywords; one left open runs to the end of the script.
std::vector<Token> tokens(const QString &s)
{
    std::vector<Token> out;
    int depth = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (const qsizetype end = commentEnd(s, i, false); end != i) {
            i = end;
        } else if (c == u'\'') {
            for (++i; i < n; ++i) {
                // A doubled quote is one quote inside the text: in 'it''s' the pair is stepped
                // over and the text ends at the last quote.
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'')
                        ++i;
                    else
                        break;
                }
            }
            ++i;
            out.push_back({QStringLiteral("''"), depth, false});
        } else if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? u']' : u'"';
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (s[j] == close) {
                    if (j + 1 < n && s[j + 1] == close)
                        ++j;
                    else
                        break;
                }
            }
            out.push_back({s.mid(i, std::min(j + 1, n) - i), depth, true});
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#') {
            qsizetype j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_' || s[j] == u'@' || s[j] == u'#' || s[j] == u'$'))
                ++j;
            out.push_back({s.mid(i, j - i), depth, true});
            i = j;
        } else {
            if (c == u'(')
                ++depth;
            out.push_back({QString(c), depth, false});
            if (c == u')')
                depth = std::max(0, depth - 1);
            ++i;
        }
    }
    return out;
}

// A bracketed name keeps its brackets in text, so [where] is not taken for the keyword.
bool is(const Token &t, const char *word)
{
    return t.name && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

/// Words that begin another statement at the depth of the one before.
bool startsStatement(const Token &t)
{
    static const char *const words[] = {"select", "insert",   "update",   "delete",  "merge",   "create",
                                        "alter",  "drop",     "exec",     "execute", "declare", "if",
                                        "begin",  "end",      "truncate", "print",   "use",     "go",
                                        "commit", "rollback", "while",    "return",  "grant",   "revoke"};
    for (const char *w : words)
        if (is(t, w))
            return true;
    return false;
}

/// A table name that may be dotted (db.owner.table), from token k on.
QString dottedName(const std::vector<Token> &t, size_t &k)
{
    // Leaves k on the first token after the name, where the caller's search for WHERE goes on.
    QString name;
    while (k < t.size() && t[k].name) {
        name += t[k].text;
        if (k + 1 < t.size() && t[k + 1].text == QLatin1String(".")) {
            name += u'.';
            k += 2;
        } else {
            ++k;
            break;
        }
    }
    return name;
}

} // namespace

std::vector<UnguardedWrite> unguardedWrites(const QString &script)
{
    std::vector<UnguardedWrite> out;
    const std::vector<Token> t = tokens(script);
    for (size_t k = 0; k < t.size(); ++k) {
        const bool update = is(t[k], "update"), del = is(t[k], "delete");
        if (!update && !del)
            continue;
        // Not a statement: trigger events, permissions, foreign-key actions,
        // UPDATE STATISTICS, UPDATE() in a trigger.
        if (k > 0 && (is(t[k - 1], "for") || is(t[k - 1], "on") || is(t[k - 1], "after") || is(t[k - 1], "of") ||
                      is(t[k - 1], "grant") || is(t[k - 1], "revoke") || is(t[k - 1], "deny") ||
                      t[k - 1].text == QLatin1String(",") || is(t[k - 1], "instead")))
            continue;
        if (k + 1 >= t.size() || is(t[k + 1], "statistics") || t[k + 1].text == QLatin1String("("))
            continue;
        const int depth = t[k].depth;
        size_t j = k + 1;
        if (j < t.size() && is(t[j], "top")) { // TOP (n)
            ++j;
            // In DELETE TOP (5) FROM T the tokens (, 5 and ) are at depth 1, so this stops at
            // FROM.
            while (j < t.size() && t[j].depth > depth)
                ++j;
            if (j < t.size() && t[j].text == QLatin1String(")"))
                ++j;
        }
        if (del && j < t.size() && is(t[j], "from"))
            ++j;
        const QString table = dottedName(t, j);
        if (table.isEmpty() || table.startsWith(u'@'))
            continue; // a table variable's rows are the script's own
        bool where = false;
        for (; j < t.size(); ++j) {
            // A lower depth means that the bracket enclosing the statement has closed.
            if (t[j].depth < depth || t[j].text == QLatin1String(";"))
                break;
            // In UPDATE T SET a = (SELECT b FROM c WHERE d = 1) the WHERE stands at depth 1 and
            // the statement at 0, so it is passed over and the UPDATE is reported.
            if (t[j].depth == depth && t[j].name) {
                if (is(t[j], "where")) {
                    where = true;
                    break;
                }
                // SET belongs to UPDATE; any other statement word ends it.
                if (startsStatement(t[j]) && !is(t[j], "set"))
                    break;
            }
        }
        if (!where)
            out.push_back({update ? QStringLiteral("UPDATE") : QStringLiteral("DELETE"), table});
    }
    return out;
}

int scriptErrorLine(const QString &error, const QString &script, int failedBatch, int serverLine)
{
    static const QRegularExpression english(QStringLiteral("\\bLine\\s+(\\d+)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression chinese(QStringLiteral("第\\s*(\\d+)\\s*行"));
    int line = serverLine;
    if (line <= 0) {
        QRegularExpressionMatch m = english.match(error);
        if (!m.hasMatch())
            m = chinese.match(error);
        if (!m.hasMatch())
            return -1;
        // A number too large for an int converts to 0 and is turned away by the check below.
        line = m.captured(1).toInt();
    }
    if (line < 1)
        return -1;
    // Where the batch starts in the editor.
    const QList<ScriptBatch> batches = splitBatches(script);
    // A batch number outside the list falls back to the first batch.
    if (failedBatch < 0 || failedBatch >= batches.size())
        failedBatch = 0;
    qsizetype at = 0;
    for (int b = 0; b < batches.size(); ++b) {
        // Searching on from the end of the previous batch keeps the second of two equal batches
        // from being found at the first one's place.
        const qsizetype found = script.indexOf(batches[b].sql, at);
        if (found < 0)
            break;
        if (b == failedBatch) {
            at = found;
            break;
        }
        at = found + batches[b].sql.size();
    }
    const int first = int(script.left(at).count(u'\n'));
    const int last = int(script.count(u'\n'));
    return std::min(first + line - 1, last);
}

} // namespace nv
