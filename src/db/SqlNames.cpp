/*
 * Decides how a table name, a column name or a date is written into SQL text for a given dialect.
 * A name goes out bare when the dialect's character rules and its list of reserved words allow it,
 * and is wrapped in delimiters otherwise, with a closing delimiter inside it doubled. Single names
 * take one test and one fallback; table names are first walked part by part, and the same test is
 * applied to each part that is not delimited already. The functions keep no state between calls:
 * the word lists are constants, and the result depends on the arguments alone.
 */
#include "db/SqlNames.h"

#include <QDate>
#include <algorithm>
#include <iterator>
#include <string_view>

namespace nv {

namespace {

// Reserved words that cannot stand as a bare table or column name.
constexpr std::string_view kTSqlReserved[] = {"add",
                                              "all",
                                              "alter",
                                              "and",
                                              "any",
                                              "as",
                                              "asc",
                                              "authorization",
                                              "backup",
                                              "begin",
                                              "between",
                                              "break",
                                              "browse",
                                              "bulk",
                                              "by",
                                              "cascade",
                                              "case",
                                              "check",
                                              "checkpoint",
                                              "close",
                                              "clustered",
                                              "coalesce",
                                              "collate",
                                              "column",
                                              "commit",
                                              "compute",
                                              "constraint",
                                              "contains",
                                              "containstable",
                                              "continue",
                                              "convert",
                                              "create",
                                              "cross",
                                              "current",
                                              "current_date",
                                              "current_time",
                                              "current_timestamp",
                                              "current_user",
                                              "cursor",
                                              "database",
                                              "dbcc",
                                              "deallocate",
                                              "declare",
                                              "default",
                                              "delete",
                                              "deny",
                                              "desc",
                                              "disk",
                                              "distinct",
                                              "distributed",
                                              "double",
                                              "drop",
                                              "dump",
                                              "else",
                                              "end",
                                              "errlvl",
                                              "escape",
                                              "except",
                                              "exec",
                                              "execute",
                                              "exists",
                                              "exit",
                                              "external",
                                              "fetch",
                                              "file",
                                              "fillfactor",
                                              "for",
                                              "foreign",
                                              "freetext",
                                              "freetexttable",
                                              "from",
                                              "full",
                                              "function",
                                              "goto",
                                              "grant",
                                              "group",
                                              "having",
                                              "holdlock",
                                              "identity",
                                              "identity_insert",
                                              "identitycol",
                                              "if",
                                              "in",
                                              "index",
                                              "inner",
                                              "insert",
                                              "intersect",
                                              "into",
                                              "is",
                                              "join",
                                              "key",
                                              "kill",
                                              "left",
                                              "like",
                                              "lineno",
                                              "load",
                                              "merge",
                                              "national",
                                              "nocheck",
                                              "nonclustered",
                                              "not",
                                              "null",
                                              "nullif",
                                              "of",
                                              "off",
                                              "offsets",
                                              "on",
                                              "open",
                                              "opendatasource",
                                              "openquery",
                                              "openrowset",
                                              "openxml",
                                              "option",
                                              "or",
                                              "order",
                                              "outer",
                                              "over",
                                              "percent",
                                              "pivot",
                                              "plan",
                                              "precision",
                                              "primary",
                                              "print",
                                              "proc",
                                              "procedure",
                                              "public",
                                              "raiserror",
                                              "read",
                                              "readtext",
                                              "reconfigure",
                                              "references",
                                              "replication",
                                              "restore",
                                              "restrict",
                                              "return",
                                              "revert",
                                              "revoke",
                                              "right",
                                              "rollback",
                                              "rowcount",
                                              "rowguidcol",
                                              "rule",
                                              "save",
                                              "schema",
                                              "securityaudit",
                                              "select",
                                              "semantickeyphrasetable",
                                              "semanticsimilaritydetailstable",
                                              "semanticsimilaritytable",
                                              "session_user",
                                              "set",
                                              "setuser",
                                              "shutdown",
                                              "some",
                                              "statistics",
                                              "system_user",
                                              "table",
                                              "tablesample",
                                              "textsize",
                                              "then",
                                              "to",
                                              "top",
                                              "tran",
                                              "transaction",
                                              "trigger",
                                              "truncate",
                                              "try_convert",
                                              "tsequal",
                                              "union",
                                              "unique",
                                              "unpivot",
                                              "update",
                                              "updatetext",
                                              "use",
                                              "user",
                                              "values",
                                              "varying",
                                              "view",
                                              "waitfor",
                                              "when",
                                              "where",
                                              "while",
                                              "with",
                                              "writetext",
                                              "within"};

// Entries have to be lower case, since listed() lowers the name and then compares exactly. The
// cost of a wrong entry is lopsided: a word too many only puts delimiters around a name that could
// have gone bare, while a missing one lets a keyword through bare, where the parser may take it
// for syntax. The lists differ by dialect: "top" is held back for T-SQL only, "limit" here and for
// PostgreSQL but not for T-SQL.
constexpr std::string_view kSqliteReserved[] = {"abort",
                                                "action",
                                                "add",
                                                "after",
                                                "all",
                                                "alter",
                                                "always",
                                                "analyze",
                                                "and",
                                                "as",
                                                "asc",
                                                "attach",
                                                "autoincrement",
                                                "before",
                                                "begin",
                                                "between",
                                                "by",
                                                "cascade",
                                                "case",
                                                "cast",
                                                "check",
                                                "collate",
                                                "column",
                                                "commit",
                                                "conflict",
                                                "constraint",
                                                "create",
                                                "cross",
                                                "current",
                                                "current_date",
                                                "current_time",
                                                "current_timestamp",
                                                "database",
                                                "default",
                                                "deferrable",
                                                "deferred",
                                                "delete",
                                                "desc",
                                                "detach",
                                                "distinct",
                                                "do",
                                                "drop",
                                                "each",
                                                "else",
                                                "end",
                                                "escape",
                                                "except",
                                                "exclude",
                                                "exclusive",
                                                "exists",
                                                "explain",
                                                "fail",
                                                "filter",
                                                "first",
                                                "following",
                                                "for",
                                                "foreign",
                                                "from",
                                                "full",
                                                "generated",
                                                "glob",
                                                "group",
                                                "groups",
                                                "having",
                                                "if",
                                                "ignore",
                                                "immediate",
                                                "in",
                                                "index",
                                                "indexed",
                                                "initially",
                                                "inner",
                                                "insert",
                                                "instead",
                                                "intersect",
                                                "into",
                                                "is",
                                                "isnull",
                                                "join",
                                                "key",
                                                "last",
                                                "left",
                                                "like",
                                                "limit",
                                                "match",
                                                "materialized",
                                                "natural",
                                                "no",
                                                "not",
                                                "nothing",
                                                "notnull",
                                                "null",
                                                "nulls",
                                                "of",
                                                "offset",
                                                "on",
                                                "or",
                                                "order",
                                                "others",
                                                "outer",
                                                "over",
                                                "partition",
                                                "plan",
                                                "pragma",
                                                "preceding",
                                                "primary",
                                                "query",
                                                "raise",
                                                "range",
                                                "recursive",
                                                "references",
                                                "regexp",
                                                "reindex",
                                                "release",
                                                "rename",
                                                "replace",
                                                "restrict",
                                                "returning",
                                                "right",
                                                "rollback",
                                                "row",
                                                "rows",
                                                "savepoint",
                                                "select",
                                                "set",
                                                "table",
                                                "temp",
                                                "temporary",
                                                "then",
                                                "ties",
                                                "to",
                                                "transaction",
                                                "trigger",
                                                "unbounded",
                                                "union",
                                                "unique",
                                                "update",
                                                "using",
                                                "vacuum",
                                                "values",
                                                "view",
                                                "virtual",
                                                "when",
                                                "where",
                                                "window",
                                                "with",
                                                "without"};

// Serves the Ansi dialect as well as Postgres (see isReserved), so a word added here changes what
// is delimited for both. Some entries would not even fail if left bare: PostgreSQL reads a bare
// user as the name of the current user, so a column called "user" would quietly give the wrong
// value without its quotes.
constexpr std::string_view kPostgresReserved[] = {"all",
                                                  "analyse",
                                                  "analyze",
                                                  "and",
                                                  "any",
                                                  "array",
                                                  "as",
                                                  "asc",
                                                  "asymmetric",
                                                  "authorization",
                                                  "binary",
                                                  "both",
                                                  "case",
                                                  "cast",
                                                  "check",
                                                  "collate",
                                                  "collation",
                                                  "column",
                                                  "concurrently",
                                                  "constraint",
                                                  "create",
                                                  "cross",
                                                  "current_catalog",
                                                  "current_date",
                                                  "current_role",
                                                  "current_schema",
                                                  "current_time",
                                                  "current_timestamp",
                                                  "current_user",
                                                  "default",
                                                  "deferrable",
                                                  "desc",
                                                  "distinct",
                                                  "do",
                                                  "else",
                                                  "end",
                                                  "except",
                                                  "false",
                                                  "fetch",
                                                  "for",
                                                  "foreign",
                                                  "freeze",
                                                  "from",
                                                  "full",
                                                  "grant",
                                                  "group",
                                                  "having",
                                                  "ilike",
                                                  "in",
                                                  "initially",
                                                  "inner",
                                                  "intersect",
                                                  "into",
                                                  "is",
                                                  "isnull",
                                                  "join",
                                                  "lateral",
                                                  "leading",
                                                  "left",
                                                  "like",
                                                  "limit",
                                                  "localtime",
                                                  "localtimestamp",
                                                  "natural",
                                                  "not",
                                                  "notnull",
                                                  "null",
                                                  "offset",
                                                  "on",
                                                  "only",
                                                  "or",
                                                  "order",
                                                  "outer",
                                                  "overlaps",
                                                  "placing",
                                                  "primary",
                                                  "references",
                                                  "returning",
                                                  "right",
                                                  "select",
                                                  "session_user",
                                                  "similar",
                                                  "some",
                                                  "symmetric",
                                                  "table",
                                                  "tablesample",
                                                  "then",
                                                  "to",
                                                  "trailing",
                                                  "true",
                                                  "union",
                                                  "unique",
                                                  "user",
                                                  "using",
                                                  "variadic",
                                                  "verbose",
                                                  "when",
                                                  "where",
                                                  "window",
                                                  "with"};

// Taking the array by reference keeps its length N in the type, so each list is searched to its
// own end without a count to maintain. The comparison ignores case: "Select" and "SELECT" both
// match the entry "select".
template <size_t N> bool listed(const std::string_view (&words)[N], const QString &name)
{
    // The longest entry of the three lists, "semanticsimilaritydetailstable", has 30 characters,
    // so a longer name than this cannot be a reserved word and is spared the conversion and the
    // search. A list that gains an entry of more than 40 characters needs a higher limit, or that
    // entry would never be found.
    if (name.size() > 40)
        return false;
    // Characters outside Latin-1 cannot be kept by the conversion and come out as a replacement
    // such as "?". No entry contains one, so a name like "таблица" simply matches nothing. The
    // array has to be a named local, because the view made from it next points into its bytes.
    const QByteArray lower = name.toLower().toLatin1();
    // The length is passed explicitly, so the whole name is compared: "order_id" does not match
    // "order", and a null character within the name does not cut it short.
    const std::string_view w(lower.constData(), size_t(lower.size()));
    // A plain scan from front to back, which asks for no order among the entries. The T-SQL list
    // does end out of order ("writetext" before "within"), so a binary search here would need the
    // lists sorted first.
    return std::find(std::begin(words), std::end(words), w) != std::end(words);
}

// Picks the word list that belongs to the dialect. The answer for one name varies with it: "user"
// is reserved for T-SQL, Postgres and Ansi, but not for SQLite.
bool isReserved(SqlDialect d, const QString &name)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when SqlDialect gains a value. A new dialect needs a case of its own, or it ends up at
    // the return below the switch.
    switch (d) {
    case SqlDialect::TSql:
        return listed(kTSqlReserved, name);
    case SqlDialect::Sqlite:
        return listed(kSqliteReserved, name);
    case SqlDialect::Postgres:
    // Ansi has no list of its own and shares the one of Postgres.
    case SqlDialect::Ansi:
        return listed(kPostgresReserved, name);
    }
    // Reached only by a value that none of the cases names; for such a value no word counts as
    // reserved, and the characters of a name alone decide whether it is delimited.
    return false;
}

// Judges one UTF-16 unit, not a whole character, because isRegularIdentifier() walks the name unit
// by unit.
bool isLetter(QChar c)
{
    // A character beyond the first 65536 code points is stored as two surrogates, and neither half
    // is a letter by itself. Both are let through here, so a name in such a script is not
    // delimited merely for its encoding. A combining mark is no letter: "é" as one character
    // passes, while "e" followed by a separate accent does not, and that name gets delimiters.
    return c.isLetter() || c.isSurrogate();
}

} // namespace

// Wraps the name as one identifier, whatever it contains: dots, blanks and reserved words lose
// their meaning inside the delimiters. The name has to come in raw. One that is delimited already
// is wrapped a second time: for T-SQL, [a] becomes [[a]]], which names a table whose name includes
// the brackets. An empty name gives an empty pair of delimiters.
QString quoteIdentifier(SqlDialect dialect, const QString &name)
{
    // replace() changes the string it is called on, so it works on a copy and the caller's name
    // stays as it was.
    QString n = name;
    // Only the closing bracket is doubled, as an opening one has no special meaning within
    // brackets. For example a]b becomes [a]]b], and a[b becomes [a[b]. Without the doubling, the
    // name would end at its first "]" and the rest would be read as SQL.
    if (dialect == SqlDialect::TSql)
        return u'[' + n.replace(u']', QStringLiteral("]]")) + u']';
    // The other dialects use the double quote at both ends, so the quote is the character to
    // double: a"b becomes "a""b".
    return u'"' + n.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// True when the name can be written without delimiters. It covers a single name only: a dot is not
// among the allowed characters, so "dbo.Orders" is not regular and has to go through
// sqlTableName(), which tests its parts one at a time.
bool isRegularIdentifier(SqlDialect dialect, const QString &name)
{
    // The empty test has to come first, as name[0] does not exist in an empty string. The first
    // character is held to a tighter rule than the rest: "2024_sales" fails here because of its
    // digit, and so does "#tmp" even for T-SQL, although "#" is accepted further on in a T-SQL
    // name.
    if (name.isEmpty() || !(isLetter(name[0]) || name[0] == u'_'))
        return false;
    // T-SQL allows three more characters after the first: "cost$#1" is regular there and gets
    // delimiters in the other dialects.
    const bool tsql = dialect == SqlDialect::TSql;
    // The first character is looked at again here, which changes nothing: a letter or an
    // underscore passes this test too.
    for (const QChar c : name) {
        // Digits are compared by range and not with QChar::isDigit(), which also accepts the
        // digits of other scripts. A name with one of those gets delimiters.
        const bool ok =
            isLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || (tsql && (c == u'@' || c == u'$' || c == u'#'));
        // One character outside the set settles it: the blank in "Order Details" or the hyphen in
        // "e-mail" would split the bare name into separate tokens.
        if (!ok)
            return false;
    }
    // The word lists come last, once the characters are known to be fine. "order" gets this far
    // and fails here, while "orders" passes.
    return !isReserved(dialect, name);
}

// For one name, such as a column: bare if it can be, delimited if not. For T-SQL, "price" stays
// price, "order" becomes [order] and "unit price" becomes [unit price]. A dot is taken as part of
// the name, so "dbo.t" becomes [dbo.t], a single identifier and not a table within a schema.
QString sqlIdentifier(SqlDialect dialect, const QString &name)
{
    return isRegularIdentifier(dialect, name) ? name : quoteIdentifier(dialect, name);
}

// Walks the text once from left to right, one part and the dot after it per turn. Text that holds
// up as a name to its end is returned exactly as it came; at the first thing that does not fit,
// the walk stops and the whole text is wrapped as one identifier. So for T-SQL "dbo.Orders" and
// "[my db]..Orders" come back unchanged, while "Order Details" becomes [Order Details]. No single
// part is ever delimited by itself: the result is all of the text as given, or all of it in one
// pair of delimiters.
QString sqlTableName(SqlDialect dialect, const QString &name)
{
    // Parts: regular names or delimited ones ([..], "..", `..`), joined by
    // dots; a part may be empty between two dots (database..table). Blanks
    // around a name that reads as one stay as they are.
    if (name.trimmed().isEmpty())
        return name;
    // The walk runs on the trimmed text, so that blanks at either end neither make a part
    // irregular nor end up inside the delimiters: "  my table " becomes [my table].
    const QString trimmed = name.trimmed();
    const qsizetype n = trimmed.size();
    // At the top of each turn, i stands at the start of a part. A turn either moves i forward or
    // clears readsAsName, so the loop comes to an end for any text.
    qsizetype i = 0;
    bool named = false; // a part with a name seen
    bool readsAsName = n > 0;
    while (readsAsName && i < n) {
        const QChar c = trimmed[i];
        // A part that opens with a delimiter is only checked for its end. What it holds is not
        // tested, because delimiters allow anything: [select] and [a.b] are each one valid part,
        // and the dot in the second does not split it. The three forms are accepted without a look
        // at the dialect.
        if (c == u'[' || c == u'"' || c == u'`') {
            // A bracket closes with its counterpart; a double quote and a backtick close with
            // themselves.
            const QChar close = c == u'[' ? QChar(u']') : c;
            bool closed = false;
            // Starts after the opening delimiter, so that a quote is not taken for its own end.
            // The final ++i still runs once closed is set, which leaves i just past the closing
            // delimiter, where a dot or the end of the text is expected.
            for (++i; i < n && !closed; ++i) {
                if (trimmed[i] != close)
                    continue;
                // In [a]]b] the "]" at index 2 has another at index 3, so both are skipped and the
                // scan goes on at "b". The one at index 5 is the last character and closes the
                // part. The bound i + 1 < n keeps the look ahead within the text.
                if (i + 1 < n && trimmed[i + 1] == close)
                    ++i; // a doubled delimiter stands for itself
                else
                    closed = true;
            }
            // When the text runs out before the delimiter closes, it is no name: "[a" ends up
            // wrapped whole, as [[a] for T-SQL.
            readsAsName = closed;
            named = true;
        } else {
            // An undelimited part runs up to the next dot or the end. A delimiter met on the way
            // is not treated as one: it stays in the part and makes it irregular, so a[b] is
            // wrapped whole.
            qsizetype e = i;
            while (e < n && trimmed[e] != u'.')
                ++e;
            const QString part = trimmed.mid(i, e - i);
            // An empty part, as between the two dots of "db..t", is passed over without a test,
            // since isRegularIdentifier() would refuse it. Whether it stands in a permitted place
            // is settled elsewhere: at the end by the trailing dot test, at the start by the last
            // condition of the function.
            if (!part.isEmpty()) {
                // A reserved word fails here as well as a bad character, and one such part decides
                // for the whole text: "2024.sales" becomes the single identifier [2024.sales] for
                // T-SQL.
                readsAsName = isRegularIdentifier(dialect, part);
                named = true;
            }
            // i now stands on the dot or at the end. For an empty part it has not moved at all;
            // the step over the dot below is what carries the walk on.
            i = e;
        }
        // Between two parts there may be one dot and nothing else. This matters most after a
        // delimited part, which can be followed by anything: in "[a] x" the blank after the
        // bracket ends the walk, so the text is wrapped whole and the "x" is not passed on as SQL.
        if (readsAsName && i < n) {
            if (trimmed[i] != u'.')
                readsAsName = false;
            else if (++i == n)
                readsAsName = false; // a trailing dot
        }
    }
    // A leading dot has to be refused here, because the walk takes the empty part before it like
    // any other: ".t" gets through the loop and is turned down only by this test. What is returned
    // is name and not trimmed, so the text goes back with its outer blanks.
    if (readsAsName && named && !trimmed.startsWith(u'.'))
        return name;
    return quoteIdentifier(dialect, trimmed);
}

// Gives the bare text of a date, without quotes around it. Input that is not a plain valid date
// comes back unchanged instead of being reported, so a caller cannot tell from the result alone
// whether it was rewritten.
QString sqlDateText(SqlDialect dialect, const QString &isoDate)
{
    // Only T-SQL needs another form. SQL Server reads "2024-03-05" as a datetime by the session's
    // language and date order, so with day before month it becomes 3 May; eight digits without
    // separators are read as year, month, day under any setting.
    if (dialect != SqlDialect::TSql)
        return isoDate;
    const QDate d = QDate::fromString(isoDate, Qt::ISODate);
    // A day that does not exist, such as "2024-02-30", parses as invalid and is passed on as it
    // is. The length test is for text with more behind the date: Qt can read the date at the front
    // of "2024-03-05T10:30:00", and writing only that back would drop the time.
    if (!d.isValid() || isoDate.size() != 10)
        return isoDate;
    // "2024-03-05" becomes "20240305". Month and day keep their leading zeros, so the result has
    // the fixed width this form depends on.
    return d.toString(QStringLiteral("yyyyMMdd"));
}

} // namespace nv
