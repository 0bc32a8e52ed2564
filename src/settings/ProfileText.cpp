#include "settings/ProfileText.h"

#include "text/Encoding.h"

#include <vector>

namespace nv::profile {
namespace {

struct Line {
    qsizetype begin = 0;   // first byte of the line
    qsizetype bodyEnd = 0; // end of the text, before "\r\n" or "\n"
    qsizetype end = 0;     // after the line terminator
};

std::vector<Line> splitLines(const QByteArray &content)
{
    std::vector<Line> lines;
    qsizetype pos = 0;
    const qsizetype n = content.size();
    while (pos < n) {
        Line line;
        line.begin = pos;
        qsizetype nl = content.indexOf('\n', pos);
        line.end = nl < 0 ? n : nl + 1;
        qsizetype body = nl < 0 ? n : nl;
        if (body > pos && content[body - 1] == '\r')
            --body;
        line.bodyEnd = body;
        lines.push_back(line);
        pos = line.end;
    }
    return lines;
}

QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.mid(b, e - b);
}

QByteArray body(const QByteArray &content, const Line &l)
{
    return content.mid(l.begin, l.bodyEnd - l.begin);
}

/// The section name when the line opens a section.
std::optional<QString> sectionName(const QByteArray &content, const Line &l)
{
    QString text = trimBlanks(fromCp936(body(content, l)));
    if (!text.startsWith(u'['))
        return std::nullopt;
    qsizetype close = text.indexOf(u']');
    return trimBlanks(text.mid(1, close < 0 ? -1 : close - 1));
}

/// Position of the '=' of a key line (-1 when the line sets no key). '=' is
/// never the second byte of a two-byte character, so a byte search is exact.
qsizetype equalsPos(const QByteArray &content, const Line &l)
{
    qsizetype eq = content.indexOf('=', l.begin);
    return eq >= 0 && eq < l.bodyEnd ? eq : -1;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Place {
    int sectionLine = -1; // line of the first matching section header
    int lastLine = -1;    // last line belonging to that section
    int keyLine = -1;     // first matching key line inside it
};

Place locate(const QByteArray &content, const std::vector<Line> &lines, const QString &section, const QString &key)
{
    Place p;
    for (int i = 0; i < int(lines.size()); ++i) {
        if (auto name = sectionName(content, lines[i])) {
            if (p.sectionLine >= 0)
                break; // the next section ends the first matching one
            if (sameName(*name, section))
                p.sectionLine = p.lastLine = i;
            continue;
        }
        if (p.sectionLine < 0)
            continue;
        p.lastLine = i;
        qsizetype eq = equalsPos(content, lines[i]);
        if (p.keyLine < 0 && eq >= 0 &&
            sameName(trimBlanks(fromCp936(content.mid(lines[i].begin, eq - lines[i].begin))), key))
            p.keyLine = i;
    }
    return p;
}

QByteArray lineEnding(const QByteArray &content)
{
    qsizetype nl = content.indexOf('\n');
    if (nl > 0 && content[nl - 1] != '\r')
        return "\n";
    return "\r\n";
}

/// What ends an unterminated last line: a lone "\r" (a "\r\n" cut short)
/// only lacks its "\n", so the line keeps reading as it did.
QByteArray terminatorFor(const QByteArray &text, const QByteArray &eol)
{
    return text.endsWith('\r') ? QByteArray("\n") : eol;
}

} // namespace

std::optional<QByteArray> lookup(const QByteArray &content, const QString &section, const QString &key)
{
    const auto lines = splitLines(content);
    Place p = locate(content, lines, section, key);
    if (p.keyLine < 0)
        return std::nullopt;
    const Line &l = lines[p.keyLine];
    qsizetype eq = equalsPos(content, l);
    return content.mid(eq + 1, l.bodyEnd - eq - 1);
}

Index::Index(const QByteArray &content)
{
    QHash<QString, QByteArray> *keys = nullptr; // the first section of its name, or none
    for (const Line &l : splitLines(content)) {
        if (auto name = sectionName(content, l)) {
            const QString folded = name->toCaseFolded();
            keys = m_sections.contains(folded) ? nullptr : &m_sections[folded];
            continue;
        }
        const qsizetype eq = equalsPos(content, l);
        if (!keys || eq < 0)
            continue;
        const QString key = trimBlanks(fromCp936(content.mid(l.begin, eq - l.begin))).toCaseFolded();
        if (!keys->contains(key))
            keys->insert(key, content.mid(eq + 1, l.bodyEnd - eq - 1));
    }
}

std::optional<QByteArray> Index::find(const QString &section, const QString &key) const
{
    const auto s = m_sections.constFind(section.toCaseFolded());
    if (s == m_sections.constEnd())
        return std::nullopt;
    const auto k = s->constFind(key.toCaseFolded());
    if (k == s->constEnd())
        return std::nullopt;
    return *k;
}

QByteArray update(const QByteArray &content, const QString &section, const QString &key, const QByteArray &value)
{
    const auto lines = splitLines(content);
    const Place p = locate(content, lines, section, key);
    const QByteArray eol = lineEnding(content);
    QByteArray out;
    if (p.keyLine >= 0) {
        const Line &l = lines[p.keyLine];
        qsizetype eq = equalsPos(content, l);
        out = content.left(eq + 1);
        out += value;
        out += content.mid(l.bodyEnd);
        return out;
    }
    const QByteArray keyLine = toCp936(key) + '=' + value + eol;
    if (p.sectionLine >= 0) {
        // After the last non-blank line of the section.
        int after = p.sectionLine;
        for (int i = p.lastLine; i > p.sectionLine; --i) {
            if (!trimBlanks(fromCp936(body(content, lines[i]))).isEmpty()) {
                after = i;
                break;
            }
        }
        const Line &l = lines[after];
        out = content.left(l.end);
        if (content[l.end - 1] != '\n') // last line of the file without a terminator
            out += terminatorFor(out, eol);
        out += keyLine;
        out += content.mid(l.end);
        return out;
    }
    out = content;
    if (!out.isEmpty() && !out.endsWith('\n'))
        out += terminatorFor(out, eol);
    out += '[' + toCp936(section) + ']' + eol + keyLine;
    return out;
}

QByteArray cutCp936(const QByteArray &bytes, int maxBytes)
{
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const int width = (b >= 0x81 && b <= 0xFE && i + 1 < n) ? 2 : 1;
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return bytes.left(i);
}

} // namespace nv::profile
