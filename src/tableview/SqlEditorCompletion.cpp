/*
 * Finds the names that fit at a place in a script, and the caption of a name, from a dictionary of
 * tables and their fields. addTable and addField fill m_tables, while m_byName maps a lower-cased
 * name to its index there. For a query, the text is cut to the statement around the position,
 * namedTables reads its tables and aliases with a regular expression, and candidates or captionAt
 * searches those tables. Field captions also match by pinyin initials, computed once when the
 * field is added.
 */
#include "tableview/SqlEditorCompletion.h"

#include "text/Encoding.h"

#include <QRegularExpression>
#include <QSet>

namespace nv {

namespace {

/// The first row-cell codes (区位码) of the readings' letters among GBK's
/// level-1 hanzi (rows 16 to 55), which are in pinyin order.
struct Initial {
    int from;
    char letter;
};
// Must stay in ascending order, since initialOf keeps the last entry not above the code: 1700
// passes 1601 and 1637 but not 1833, which gives b.
constexpr Initial Initials[] = {{1601, 'a'}, {1637, 'b'}, {1833, 'c'}, {2078, 'd'}, {2274, 'e'}, {2302, 'f'},
                                {2433, 'g'}, {2594, 'h'}, {2787, 'j'}, {3106, 'k'}, {3212, 'l'}, {3472, 'm'},
                                {3635, 'n'}, {3722, 'o'}, {3730, 'p'}, {3858, 'q'}, {4027, 'r'}, {4086, 's'},
                                {4390, 't'}, {4558, 'w'}, {4684, 'x'}, {4925, 'y'}, {5249, 'z'}};
// Without this upper end, each higher code would count as z.
constexpr int LastLevel1 = 5589;

char initialOf(char32_t ch)
{
    const unsigned code = cp936Code(ch);
    if (code < 0x100)
        return 0;
    // High byte 0xB0 is row 16 and low byte 0xA1 is cell 1: 16 * 100 + 1 = 1601, the first code of
    // a.
    const int rowCell = int((code >> 8) - 0xA0) * 100 + int((code & 0xFF) - 0xA0);
    if (rowCell < Initials[0].from || rowCell > LastLevel1)
        return 0;
    char letter = 0;
    for (const Initial &i : Initials)
        if (rowCell >= i.from)
            letter = i.letter;
    return letter;
}

// Neither the dot nor brackets belong to a word, so a walk back from the caret stops at a
// qualifier's dot.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'@';
}

// Starts at 0x3400, as the editor's check of typed characters does; one such character makes
// candidates search captions instead of initials.
bool hasChinese(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x3400)
            return true;
    return false;
}

QString unbracket(QString name)
{
    // For [dbo].[T] this leaves dbo].[T; the part after the last dot is [T, and removing the stray
    // bracket gives T.
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    // db.owner.table: the table's own name.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 ? name.mid(dot + 1).remove(u'[').remove(u']') : name;
}

constexpr int ListLimit = 300;

/// The statement around pos: from the ";" or GO line before it to the one after it.
QString statementAround(const QString &text, int pos)
{
    static const QRegularExpression boundary(QStringLiteral("(;|^[ \\t]*go[ \\t]*(\\d+)?[ \\t]*$)"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::MultilineOption);
    qsizetype start = 0, end = text.size();
    auto it = boundary.globalMatch(text);
    // A separator that ends at or before pos moves the start; the first one that begins at or
    // after pos fixes the end. In "a; b; c" with pos 4 the result runs from 2 to 4: b with its
    // leading space.
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedEnd() <= pos)
            start = m.capturedEnd();
        else if (m.capturedStart() >= pos) {
            end = m.capturedStart();
            break;
        }
    }
    return text.mid(start, end - start);
}

/// The table name or alias before the dot at start - 1, without its brackets.
QString qualifierBefore(const QString &text, int start)
{
    // Callers have checked that text[start - 1] is a dot. The walk stops at the next dot back, so
    // dbo.T.x gives T.
    int q = start - 1;
    while (q > 0 && (isWordChar(text[q - 1]) || text[q - 1] == u'[' || text[q - 1] == u']'))
        --q;
    return unbracket(text.mid(q, start - 1 - q));
}

} // namespace

// ASCII letters and digits stay, in lower case; a character without an initial is left out. 客户ID
// becomes khid, as 客 has the code 3145 and 户 2707.
QString pinyinInitials(const QString &text)
{
    QString out;
    for (char32_t ch : text.toUcs4()) {
        if (ch < 0x80) {
            if (QChar(ch).isLetterOrNumber())
                out += QChar(ch).toLower();
        } else if (const char c = initialOf(ch)) {
            out += QLatin1Char(c);
        }
    }
    return out;
}

void SqlCompletion::addTable(const QString &name, const QString &chinese)
{
    // The first entry for a name wins. Since addField creates a missing table without a caption, a
    // table has to be added before its fields or its own caption is dropped here.
    if (name.isEmpty() || m_byName.contains(name.toLower()))
        return;
    m_byName.insert(name.toLower(), int(m_tables.size()));
    m_tables.append(Table{name, chinese, {}});
}

void SqlCompletion::addField(const QString &tableName, const QString &field, const QString &caption)
{
    auto it = m_byName.constFind(tableName.toLower());
    if (it == m_byName.constEnd()) {
        addTable(tableName, QString());
        // Looked up again, because the insertion changed the hash that the old iterator belonged
        // to.
        it = m_byName.constFind(tableName.toLower());
    }
    m_tables[*it].fields.push_back({field, caption, pinyinInitials(caption)});
}

const SqlCompletion::Table *SqlCompletion::table(const QString &name) const
{
    const auto it = m_byName.constFind(unbracket(name).toLower());
    // The pointer leads into m_tables, so it should not be kept across a later addTable.
    return it == m_byName.constEnd() ? nullptr : &m_tables[*it];
}

QHash<QString, QString> SqlCompletion::namedTables(const QString &text) const
{
    static const QRegularExpression named(
        QStringLiteral("\\b(?:from|join|update|into)\\s+((?:\\[[^\\]]+\\]|[\\w#]+)(?:\\.(?:\\[[^\\]]*\\]|[\\w#]*))*)"
                       "(?:\\s+(?:as\\s+)?([A-Za-z_]\\w*))?"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QSet<QString> notAlias = {"where", "on",    "set",   "inner",  "left",  "right",  "full",   "cross",
                                           "join",  "order", "group", "having", "union", "values", "select", "with",
                                           "go",    "outer", "into",  "from",   "and",   "or"};
    // For "from Orders o join Items on", the keys orders and o lead to Orders and items to Items,
    // provided the dictionary has both; on is in notAlias and adds no key.
    QHash<QString, QString> out;
    auto it = named.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const Table *t = table(m.captured(1));
        if (!t)
            continue;
        out.insert(t->name.toLower(), t->name);
        const QString alias = m.captured(2).toLower();
        if (!alias.isEmpty() && !notAlias.contains(alias))
            out.insert(alias, t->name);
    }
    return out;
}

std::vector<CompletionItem> SqlCompletion::candidates(const QString &text, int pos, int *wordStart) const
{
    pos = std::clamp(pos, 0, int(text.size()));
    int start = pos;
    while (start > 0 && isWordChar(text[start - 1]))
        --start;
    // Set before any return, because insertCompletion needs the start even when no name fits.
    if (wordStart)
        *wordStart = start;
    const QString word = text.mid(start, pos - start);
    const QString lower = word.toLower();
    std::vector<CompletionItem> out;
    const QHash<QString, QString> named = namedTables(statementAround(text, pos));

    // "name." : that table's fields, or the aliased table's.
    if (start > 0 && text[start - 1] == u'.') {
        const QString qualifier = qualifierBefore(text, start);
        // An alias is turned into its table first; a qualifier not among the statement's names is
        // tried as a table name itself.
        const Table *t = table(named.value(qualifier.toLower(), qualifier));
        if (t) {
            const bool chinese = hasChinese(word);
            for (const Field &f : t->fields) {
                if (word.isEmpty() || f.name.startsWith(word, Qt::CaseInsensitive) ||
                    (chinese ? f.caption.contains(word) : f.initials.startsWith(lower)))
                    out.push_back({f.name, f.caption});
            }
        }
        return out;
    }
    if (word.isEmpty())
        return out;

    // The fields of the tables named, else of every table.
    std::vector<const Table *> scope;
    // The set merges a table that is reached by both name and alias.
    for (const QString &name : QSet<QString>(named.begin(), named.end()))
        if (const Table *t = table(name))
            scope.push_back(t);
    // A hash has no fixed order; sorting keeps the list stable and decides whose caption is shown
    // when tables share a field name.
    std::sort(scope.begin(), scope.end(), [](const Table *a, const Table *b) { return a->name < b->name; });
    // With no known table named, only a word with Chinese characters searches the fields of every
    // table; other words are matched against table names alone.
    const bool everyTable = scope.empty();
    if (everyTable)
        for (const Table &t : m_tables)
            scope.push_back(&t);

    QSet<QString> seen;
    const auto offer = [&](const QString &name, const QString &caption) {
        if (int(out.size()) < ListLimit && !seen.contains(name.toLower())) {
            seen.insert(name.toLower());
            out.push_back({name, caption});
        }
    };
    if (hasChinese(word)) {
        for (const Table *t : scope)
            for (const Field &f : t->fields)
                if (f.caption.contains(word))
                    offer(f.name, f.caption);
        for (const Table &t : m_tables)
            if (t.chinese.contains(word))
                offer(t.name, t.chinese);
        return out;
    }
    // Names that begin with the word, then captions whose initials do.
    if (!everyTable)
        for (const Table *t : scope)
            for (const Field &f : t->fields)
                if (f.name.startsWith(word, Qt::CaseInsensitive))
                    offer(f.name, f.caption);
    for (const Table &t : m_tables)
        if (t.name.startsWith(word, Qt::CaseInsensitive))
            offer(t.name, t.chinese);
    if (!everyTable)
        for (const Table *t : scope)
            for (const Field &f : t->fields)
                if (f.initials.startsWith(lower) && !f.name.startsWith(word, Qt::CaseInsensitive))
                    offer(f.name, f.caption);
    return out;
}

QString SqlCompletion::captionAt(const QString &text, int pos) const
{
    if (pos < 0 || pos >= text.size() || !isWordChar(text[pos]))
        return {};
    int start = pos, end = pos;
    while (start > 0 && isWordChar(text[start - 1]))
        --start;
    while (end < text.size() && isWordChar(text[end]))
        ++end;
    const QString word = text.mid(start, end - start);
    const QHash<QString, QString> named = namedTables(statementAround(text, pos));
    // A qualified field: its table's caption for it.
    if (start > 0 && text[start - 1] == u'.') {
        const QString qualifier = qualifierBefore(text, start);
        if (const Table *t = table(named.value(qualifier.toLower(), qualifier)))
            for (const Field &f : t->fields)
                if (f.name.compare(word, Qt::CaseInsensitive) == 0)
                    return f.caption;
    }
    // Also reached when the qualified table lacks the field. A table goes before a field of the
    // same name, and one without a Chinese name falls through to the fields.
    if (const Table *t = table(word))
        if (!t->chinese.isEmpty())
            return t->chinese;
    for (const QString &name : named)
        if (const Table *t = table(name))
            for (const Field &f : t->fields)
                if (f.name.compare(word, Qt::CaseInsensitive) == 0)
                    return f.caption;
    return {};
}

} // namespace nv
