// Condition builder: a condition list as the filter dialog leaves it (only
// conditions the dialog accepts) over a grid of fields of every column type,
// with values of any text. The output is empty or a run of well-formed terms,
// each beginning with " And ", one per condition in list order; every quoted
// literal is closed, its quotes doubled, and reads back as the value typed;
// a bare value is a plain decimal of a number column. Appended to the table
// view's query it prepares in SQLite as exactly one statement and runs, and
// a condition of equalities on text columns finds the row holding the typed
// values.
#include "FuzzSupport.h"

#include "filter/ConditionBuilder.h"
#include "grid/FlexGrid.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

using namespace nv;
using namespace nv::fuzz;

namespace {

struct Field {
    const char *name;
    const char *type;
};

// One field of each type name the builder tells apart, and a few it does not.
const Field Fields[] = {
    {"cText", "nvarchar"},
    {"cVar", "varchar"},
    {"cNote", "text"},
    {"cLong", "ntext"},
    {"iQty", "int"},
    {"fPrice", "float"},
    {"bFlag", "bit"},
    {"bMark", "Bit"},
    {"iSmall", "smallint"},
    {"iTiny", "tinyint"},
    {"fReal", "real"},
    {"dDate", "datetime"},
    {"dShort", "smalldatetime"},
    {"tStamp", "timestamp"},
    {"mMoney", "money"},
    {"cChar", "char"},
    {"nDec", "decimal"},
    {"cOdd", "Varchar"},
};
constexpr int FieldCount = int(sizeof Fields / sizeof Fields[0]);

const char *const Words[] = {"等于",   "大于", "小于",      "大于等于", "小于等于",
                             "不等于", "包含", "在...范围", "在...之间"};

sqlite3 *database()
{
    static sqlite3 *db = [] {
        sqlite3 *d = nullptr;
        if (sqlite3_open(":memory:", &d) != SQLITE_OK)
            std::abort();
        QString create = QStringLiteral("create table T(");
        for (int i = 0; i < FieldCount; ++i)
            create += QStringLiteral("%1%2 %3").arg(i ? QStringLiteral(", ") : QString(), QLatin1String(Fields[i].name),
                                                    QLatin1String(Fields[i].type));
        create += u')';
        const QByteArray sql = create.toUtf8() +
                               "; insert into T(cText, iQty, dDate) values ('O''Neil', 5, '2024-01-31'),"
                               " ('abc', -3, null);";
        if (sqlite3_exec(d, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
        return d;
    }();
    return db;
}

struct Expected {
    QString field;
    ValueKind kind;
    QString op;
    QString value;
};

bool plainDecimal(const QString &v)
{
    qsizetype i = (v.startsWith(u'-') || v.startsWith(u'+')) ? 1 : 0;
    int digits = 0, points = 0;
    for (; i < v.size(); ++i) {
        if (v[i] >= u'0' && v[i] <= u'9')
            ++digits;
        else if (v[i] == u'.' && ++points == 1)
            continue;
        else
            return false;
    }
    return digits > 0;
}

/// Reads the condition text term by term against what the list holds.
class TermReader {
public:
    explicit TermReader(const QString &text) : m_s(text) {}

    bool eat(const QString &word)
    {
        if (!m_s.mid(m_i).startsWith(word))
            return false;
        m_i += word.size();
        return true;
    }
    bool atEnd() const { return m_i == m_s.size(); }
    qsizetype pos() const { return m_i; }

    /// A literal: "'" ... "'" with "''" for a quote, or a bare plain decimal.
    /// Gives the value it stands for and whether it was quoted.
    bool literal(QString &value, bool &quoted)
    {
        value.clear();
        if (m_i < m_s.size() && m_s[m_i] == u'\'') {
            quoted = true;
            for (qsizetype k = m_i + 1; k < m_s.size(); ++k) {
                if (m_s[k] != u'\'') {
                    value += m_s[k];
                    continue;
                }
                if (k + 1 < m_s.size() && m_s[k + 1] == u'\'') {
                    value += u'\'';
                    ++k;
                    continue;
                }
                m_i = k + 1;
                return true;
            }
            return false; // never closed
        }
        quoted = false;
        qsizetype k = m_i;
        while (k < m_s.size() && (m_s[k].isDigit() || m_s[k] == u'.' || m_s[k] == u'-' || m_s[k] == u'+'))
            ++k;
        value = m_s.mid(m_i, k - m_i);
        m_i = k;
        return plainDecimal(value);
    }

private:
    QString m_s;
    qsizetype m_i = 0;
};

void checkLiteral(TermReader &r, const Expected &e, const QString &want, bool pattern, const QString &cond)
{
    QString got;
    bool quoted = false;
    FUZZ_CHECK(r.literal(got, quoted), "no well-formed literal at %lld in %s", (long long)r.pos(), show(cond).c_str());
    FUZZ_CHECK(got == want, "literal reads %s, typed %s", show(got).c_str(), show(want).c_str());
    const bool mustQuote = pattern || e.kind == ValueKind::Text || e.kind == ValueKind::Date || !plainDecimal(want);
    FUZZ_CHECK(quoted || !mustQuote, "bare literal %s", show(got).c_str());
}

void checkGrammar(const QString &cond, const std::vector<Expected> &terms)
{
    FUZZ_CHECK(cond.isEmpty() == terms.empty(), "%zu conditions give %s", terms.size(), show(cond).c_str());
    TermReader r(cond);
    for (const Expected &e : terms) {
        FUZZ_CHECK(r.eat(QStringLiteral(" And (") + e.field), "term for %s expected in %s", show(e.field).c_str(),
                   show(cond).c_str());
        if (e.op.contains(QStringLiteral("Between"))) {
            const qsizetype at = e.value.indexOf(QStringLiteral("--"));
            FUZZ_CHECK(at >= 0, "range without --");
            FUZZ_CHECK(r.eat(QStringLiteral(" Between ")), "range form");
            checkLiteral(r, e, e.value.left(at).trimmed(), false, cond);
            FUZZ_CHECK(r.eat(QStringLiteral(" And ")), "range form");
            checkLiteral(r, e, e.value.mid(at + 2).trimmed(), false, cond);
        } else if (e.op == u"Like") {
            FUZZ_CHECK(r.eat(QStringLiteral(" Like ")), "pattern form");
            checkLiteral(r, e, u'%' + e.value + u'%', true, cond); // 包含: anywhere
        } else {
            FUZZ_CHECK(r.eat(e.op), "operator %s", show(e.op).c_str());
            checkLiteral(r, e, e.value, false, cond);
        }
        FUZZ_CHECK(r.eat(QStringLiteral(")")), "term not closed in %s", show(cond).c_str());
    }
    FUZZ_CHECK(r.atEnd(), "text after the last term: %s", show(cond).c_str());
}

void checkSqlite(const QString &cond)
{
    const QByteArray sql = QStringLiteral("select * from T where 1=1 ").toUtf8() + cond.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(database(), sql.constData(), int(sql.size()), &stmt, &tail);
    FUZZ_CHECK(rc == SQLITE_OK && stmt, "prepare failed (%s): %s", sqlite3_errmsg(database()), sql.constData());
    FUZZ_CHECK(tail == sql.constData() + sql.size(), "more than one statement: %s", sql.constData());
    FUZZ_CHECK(sqlite3_bind_parameter_count(stmt) == 0, "parameters outside literals: %s", sql.constData());
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    FUZZ_CHECK(step == SQLITE_DONE, "run failed (%s): %s", sqlite3_errmsg(database()), sql.constData());
    sqlite3_finalize(stmt);
}

/// When every term is an equality on a text column, a row holding exactly
/// those values (bound, not spliced) is the one row the condition finds:
/// each literal stands for the typed value and nothing else.
void checkFindsTypedValues(const QString &cond, const std::vector<Expected> &terms)
{
    if (terms.empty())
        return;
    QStringList fields;
    for (const Expected &e : terms) {
        if (e.op != u"=" || e.kind != ValueKind::Text)
            return;
        for (const Expected &o : terms)
            if (o.field == e.field && o.value != e.value)
                return; // cannot both hold
        if (!fields.contains(e.field))
            fields << e.field;
    }
    sqlite3 *db = database();
    QString insert = QStringLiteral("insert into T(%1) values (").arg(fields.join(u','));
    for (qsizetype i = 0; i < fields.size(); ++i)
        insert += i ? QStringLiteral(", ?") : QStringLiteral("?");
    insert += u')';
    sqlite3_stmt *ins = nullptr;
    const QByteArray insertSql = insert.toUtf8();
    FUZZ_CHECK(sqlite3_prepare_v2(db, insertSql.constData(), -1, &ins, nullptr) == SQLITE_OK, "insert");
    for (qsizetype i = 0; i < fields.size(); ++i) {
        for (const Expected &e : terms) {
            if (e.field == fields[i]) {
                const QByteArray v = e.value.toUtf8();
                sqlite3_bind_text(ins, int(i + 1), v.constData(), int(v.size()), SQLITE_TRANSIENT);
                break;
            }
        }
    }
    FUZZ_CHECK(sqlite3_step(ins) == SQLITE_DONE, "insert run");
    sqlite3_finalize(ins);
    const sqlite3_int64 row = sqlite3_last_insert_rowid(db);

    const QByteArray sql = QStringLiteral("select rowid from T where 1=1 ").toUtf8() + cond.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    FUZZ_CHECK(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) == SQLITE_OK, "select");
    std::vector<sqlite3_int64> found;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        found.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    char del[64];
    std::snprintf(del, sizeof del, "delete from T where rowid = %lld", (long long)row);
    sqlite3_exec(db, del, nullptr, nullptr, nullptr);
    // The two fixed rows may match too ('O''Neil', 'abc'); the new row must.
    FUZZ_CHECK(std::find(found.begin(), found.end(), row) != found.end(), "typed values not found by %s",
               sql.constData());
    FUZZ_CHECK(found.size() <= 3, "%zu rows found by %s", found.size(), sql.constData());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    FlexGrid grid; // the table view grid: row 1 field names, row 2 types
    grid.setRows(4);
    grid.setFixedRows(3);
    grid.setCols(FieldCount);
    for (int c = 0; c < FieldCount; ++c) {
        grid.setTextMatrix(1, c, QLatin1String(Fields[c].name));
        grid.setTextMatrix(2, c, QLatin1String(Fields[c].type));
    }
    FlexGrid list; // the condition list: column 1 the cell, column 2 the column index
    const int rows = in.ConsumeIntegralInRange(0, 8);
    list.setCols(3);
    list.setRows(rows + 1);
    std::vector<Expected> terms;
    bool hasNul = false;
    for (int r = 1; r <= rows && in.remaining_bytes() > 0; ++r) {
        const int c = in.ConsumeIntegralInRange(0, FieldCount - 1);
        const int choice = in.ConsumeIntegralInRange(0, 11);
        const bool sorted = in.ConsumeBool();
        const QString first = text(in.ConsumeRandomLengthString(48));
        const QString second = text(in.ConsumeRandomLengthString(24));
        list.setTextMatrix(r, 2, QString::number(c));
        if (sorted) // a header sort marks the field-name row
            grid.setTextMatrix(1, c, QLatin1String(Fields[c].name) + QChar(r % 2 ? 0x2193 : 0x2191));
        if (choice >= 10)
            continue; // no condition on this row
        const QString word = choice == 9 ? text(in.ConsumeRandomLengthString(8)) : QString::fromUtf8(Words[choice]);
        // What 增加 stores: the first box, "--" and the second one when given,
        // trimmed; refused conditions are never stored.
        QString value = first;
        if (!second.isEmpty())
            value += QStringLiteral("--") + second;
        value = value.trimmed();
        if (value.isEmpty() || !checkCondition(word, value).isEmpty())
            continue;
        const QString op = mapOperator(word);
        if (!second.isEmpty() && op.contains(QStringLiteral("Between")) && !checkRangeBounds(first, second).isEmpty())
            continue;
        const QString cell = u'[' + word + u']' + value;
        list.setTextMatrix(r, 1, cell);
        FUZZ_CHECK(getOperatorWord(cell) == word || word.contains(u']') || word.contains(u'['), "word of %s",
                   show(cell).c_str());
        terms.push_back(
            {QLatin1String(Fields[c].name), columnKind(QLatin1String(Fields[c].type)), op, getConditionValue(cell)});
        hasNul = hasNul || value.contains(QChar(0));
    }
    const QString cond = conditionFromRows(list, grid);
    FUZZ_CHECK(cond.isEmpty() || cond.startsWith(QStringLiteral(" And (")), "start: %s", show(cond).c_str());
    checkGrammar(cond, terms);
    // SQLite reads a literal only up to a NUL character; no text box holds one.
    if (!hasNul) {
        checkSqlite(cond);
        checkFindsTypedValues(cond, terms);
    }
    return 0;
}
