// Select shape: the reader that tells from a statement's text whether its
// rows are rows of one table (and so can be written back) and which table.
// Any text reads without a crash or a read past its end; the answer is the
// same every time, and the same with whitespace of any kind added before or
// after the text; a text it calls simple names a table whose every part, and
// every column, stands in the text as written (plain, or delimited with its
// closing character doubled); a text it refuses says why.
//
// The input is either plain text (first byte 0) or, so that the statements
// look like SQL more often, a run of bytes each picking a piece of SQL.
#include "FuzzSupport.h"

#include "db/DbTypes.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace nv;
using namespace nv::fuzz;

namespace {

const char *const Pieces[] = {
    "select",
    "SELECT",
    "from",
    "where",
    "order",
    "by",
    "as",
    "top",
    "percent",
    "all",
    "distinct",
    "group",
    "having",
    "union",
    "into",
    "join",
    "inner",
    "left",
    "on",
    "compute",
    "for",
    "limit",
    "intersect",
    "except",
    "*",
    ",",
    ".",
    ";",
    "(",
    ")",
    "=",
    "+",
    "-",
    "/",
    "'",
    "\"",
    "[",
    "]",
    "`",
    "--",
    "/*",
    "*/",
    "\n",
    " ",
    "\t",
    "\u3000",
    "\u00a0",
    "\u2028",
    "id",
    "note",
    "small",
    "dbo",
    "t",
    "x1",
    "_a",
    "#tmp",
    "@v",
    "10",
    "1.5e3",
    "[a]]b]",
    "[表 名]",
    "\"q\"\"r\"",
    "`b`",
    "'s'",
    "'it''s'",
    "客户",
    "名称",
    "\xf0\xa0\x80\x80",
    "[",
    "\"unclosed",
    "'unclosed",
    "[unclosed",
    "/* comment */",
    "-- comment\n",
    "count(*)",
    "N'x'",
    "0x1F",
};
constexpr int PieceCount = int(sizeof Pieces / sizeof Pieces[0]);

const char16_t Spaces[] = {u' ', u'\t', u'\n', u'\r', u'\v', u'\f', 0x3000, 0x00A0, 0x2028, 0x2029, 0x0085, 0x2003};

struct Answer {
    bool simple;
    QString table, why;
    QStringList parts, columns, aliases;
    QList<bool> quoted;
    bool operator==(const Answer &) const = default;
};

Answer answer(const QString &sql)
{
    const SimpleSelect s = parseSimpleSelect(sql);
    return {s.simple, s.table, s.why, s.tableParts, s.columns, s.aliases, s.tablePartQuoted};
}

/// The name stands in the text plain or between delimiters (the closing
/// one doubled inside).
bool standsIn(const QString &sql, const QString &name, bool plain, bool delimited)
{
    if (plain && sql.contains(name))
        return true;
    if (!delimited)
        return false;
    for (auto [open, close] : {std::pair{u'[', u']'}, {u'"', u'"'}, {u'`', u'`'}}) {
        QString d = name;
        d.replace(QChar(close), QString(2, QChar(close)));
        if (sql.contains(QChar(open) + d + QChar(close)))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    QString sql;
    if (in.ConsumeIntegralInRange(0, 1) == 0) {
        sql = text(in.ConsumeRemainingBytesAsString());
    } else {
        while (in.remaining_bytes() > 1) {
            if (!sql.isEmpty() && in.ConsumeBool())
                sql += u' ';
            sql += QString::fromUtf8(Pieces[in.ConsumeIntegralInRange(0, PieceCount - 1)]);
        }
    }

    const Answer a = answer(sql);
    FUZZ_CHECK(answer(sql) == a, "two readings of %s differ", show(sql).c_str());
    FUZZ_CHECK(a.simple == a.why.isEmpty(), "simple %d, why %s for %s", int(a.simple), show(a.why).c_str(),
               show(sql).c_str());
    FUZZ_CHECK(a.columns.size() == a.aliases.size(), "%d columns, %d aliases", int(a.columns.size()),
               int(a.aliases.size()));

    // Whitespace around the text changes nothing.
    QString around;
    for (int k = 0; k < 3; ++k)
        around += QChar(Spaces[(size + size_t(k) * 5) % (sizeof Spaces / sizeof Spaces[0])]);
    FUZZ_CHECK(answer(sql + around) == a, "trailing whitespace changes the answer for %s", show(sql).c_str());
    FUZZ_CHECK(answer(around + sql) == a, "leading whitespace changes the answer for %s", show(sql).c_str());

    if (!a.simple)
        return 0;
    FUZZ_CHECK(!a.parts.isEmpty() && a.parts.size() == a.quoted.size(), "table parts of %s", show(sql).c_str());
    QStringList written;
    for (qsizetype k = 0; k < a.parts.size(); ++k) {
        FUZZ_CHECK(standsIn(sql, a.parts[k], !a.quoted[k], a.quoted[k]), "table part %s not in %s",
                   show(a.parts[k]).c_str(), show(sql).c_str());
        written << (a.quoted[k] ? u'[' + a.parts[k] + u']' : a.parts[k]);
    }
    FUZZ_CHECK(a.table == written.join(u'.'), "table %s from parts %s", show(a.table).c_str(),
               show(written.join(u'|')).c_str());
    FUZZ_CHECK(!a.columns.isEmpty(), "no columns in %s", show(sql).c_str());
    for (const QString &c : a.columns)
        FUZZ_CHECK(c == u"*" || standsIn(sql, c, true, true), "column %s not in %s", show(c).c_str(),
                   show(sql).c_str());
    return 0;
}
