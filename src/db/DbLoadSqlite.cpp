#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DbJob.h"
#include "db/DbLoad.h"
#include "db/DbTypes.h"
#include "db/LoadProgress.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <charconv>
#include <sqlite3.h>
#include <string_view>

// Rows are read through SQLite's own interface on the connection's handle:
// a million rows through QSqlQuery::value() take several times as long.

namespace nv {

namespace {

sqlite3 *handleOf(Connection &conn)
{
    const QSqlDatabase db = conn.database();
    if (!db.isOpen() || !db.driver())
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("The database handle is not available."));
    // The variant holds the pointer itself, so constData() is the address of a sqlite3*. The type
    // name checked above is what makes this cast valid.
    sqlite3 *p = *static_cast<sqlite3 *const *>(h.constData());
    if (!p)
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    return p;
}

// Finalizes its statement on every way out, exceptions included. Finalizing null does nothing, so
// an empty piece of text needs no special case.
struct Stmt {
    sqlite3_stmt *p = nullptr;
    ~Stmt() { sqlite3_finalize(p); }
};

// Call this before anything else uses the handle, because the message and code read here belong to
// its latest call. The low byte of rc is the primary code: the extended code 1032 (0x408) gives 8,
// SQLITE_READONLY.
[[noreturn]] void fail(Connection &conn, sqlite3 *db, int rc)
{
    if (conn.isReadOnly() && (rc & 0xff) == SQLITE_READONLY)
        throw DbError(conn.readOnlyReason());
    throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), QString::number(sqlite3_extended_errcode(db)));
}

// Gives a type to a column without a declared one. Text takes the default branch; the caller skips
// nulls before it gets here.
int codeFromStorage(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER:
        return adInteger;
    case SQLITE_FLOAT:
        return adDouble;
    case SQLITE_BLOB:
        return adLongVarBinary;
    default:
        return adVarWChar;
    }
}

/// The digits after the point a declared type keeps: "decimal(18,2)" and
/// "numeric(10, 4)" their scale, money and smallmoney 4 (as SQL Server
/// shows them); 0 for every other type.
int declaredScale(const char *decl)
{
    if (!decl)
        return 0;
    static const QRegularExpression scaled(
        QStringLiteral("^\\s*(decimal|numeric)\\s*\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression money(QStringLiteral("^\\s*(small)?money\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString type = QString::fromUtf8(decl);
    if (const auto m = scaled.match(type); m.hasMatch())
        return std::min(m.captured(2).toInt(), 38);
    return money.match(type).hasMatch() ? 4 : 0;
}

/// Room for a number's text with its scale: the shortest text of a double
/// or a 64-bit integer, a point and as many places as a decimal may have.
constexpr size_t ScaledChars = ShortestChars + 40;

/// A number's text (len characters in buf) given at least `scale` digits
/// after the point, as the server of a decimal column shows it (29962.4 ->
/// "29962.40"); returns the new length. Digits are only added, never taken:
/// a value SQLite holds with more digits than the column declares keeps them
/// all, so the text still names the stored value.
size_t padScale(char *buf, size_t len, int scale)
{
    const std::string_view text(buf, len);
    if (scale <= 0 || text.find_first_of("eEin") != std::string_view::npos) // 1e+20, inf, nan
        return len;
    size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
        buf[len] = '.';
        dot = len++;
    }
    while (len - dot - 1 < size_t(scale) && len < ScaledChars)
        buf[len++] = '0';
    return len;
}

// Quotes inside the name are doubled, so a"b becomes "a""b".
QString quoted(const QString &name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

// Marks the fields that are the table's primary key columns.
void markPrimaryKey(sqlite3 *db, const QString &schema, const QString &table, std::vector<FieldInfo> &fields)
{
    const QByteArray sql =
        (QStringLiteral("PRAGMA ") + quoted(schema) + QStringLiteral(".table_info(") + quoted(table) + u')').toUtf8();
    Stmt st;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st.p, nullptr) != SQLITE_OK)
        return;
    QStringList keys;
    // Column 5 is the 1-based place in the primary key, 0 for other columns, so every part of a
    // composite key is picked up. Column 1 is the name.
    while (sqlite3_step(st.p) == SQLITE_ROW)
        if (sqlite3_column_int(st.p, 5) > 0)
            keys << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.p, 1)));
    for (auto &f : fields)
        f.primaryKey = keys.contains(f.baseColumn, Qt::CaseInsensitive);
}

void readFields(sqlite3 *db, sqlite3_stmt *st, LoadedResult &r)
{
    const int n = sqlite3_column_count(st);
    QString schema, table;
    bool single = true;
    for (int c = 0; c < n; ++c) {
        FieldInfo f;
        f.name = QString::fromUtf8(sqlite3_column_name(st, c));
        const char *decl = sqlite3_column_decltype(st, c);
        // adEmpty means not yet known; loadSqlite replaces it while or after it reads the rows.
        f.type = decl ? typeCodeFromDeclared(QString::fromUtf8(decl)) : adEmpty;
        const char *tbl = sqlite3_column_table_name(st, c);
        const char *col = sqlite3_column_origin_name(st, c);
        const char *sch = sqlite3_column_database_name(st, c);
        if (tbl && col && sch) {
            f.baseTable = QString::fromUtf8(tbl);
            f.baseColumn = QString::fromUtf8(col);
            if (c == 0) {
                schema = QString::fromUtf8(sch);
                table = f.baseTable;
            } else if (f.baseTable != table || QString::fromUtf8(sch) != schema) {
                single = false;
                r.notUpdatableWhy = QStringLiteral("查询结果的列来自多个数据表，结果行不对应单个数据表中的一行");
            }
        } else {
            single = false;
            r.notUpdatableWhy =
                QStringLiteral("查询结果中含有计算得到的列（如“%1”），不是来自单个数据表的原始列").arg(f.name);
        }
        r.fields.push_back(f);
    }
    if (single && n > 0) {
        r.table = table;
        r.tableSql =
            (schema.compare(u"main", Qt::CaseInsensitive) == 0 ? QString() : quoted(schema) + u'.') + quoted(table);
        markPrimaryKey(db, schema, table, r.fields);
    }
}

// While a statement runs, SQLite calls back every so many steps of its
// machine, so a long sort or scan before the first row can be stopped too.
struct ProgressHandler {
    static constexpr int Steps = 200000;
    sqlite3 *db;
    ProgressTicker &ticker;
    const qint64 &rows;
    bool interrupted = false;
    // SQLite keeps the address of this object, and rows is a reference to the loader's live count.
    // Both the count and the ticker must therefore outlive the handler, which is why loadSqlite
    // declares them first.
    ProgressHandler(sqlite3 *d, ProgressTicker &t, const qint64 &r, bool on) : db(d), ticker(t), rows(r)
    {
        if (on)
            sqlite3_progress_handler(db, Steps, &ProgressHandler::call, this);
    }
    ~ProgressHandler() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
    static int call(void *self)
    {
        auto *h = static_cast<ProgressHandler *>(self);
        if (h->ticker.idle(h->rows))
            return 0;
        // A nonzero return makes sqlite3_step end with SQLITE_INTERRUPT; the flag tells the loader
        // that this was a stop and not an error.
        h->interrupted = true;
        return 1;
    }
};

// Whether the file holds its text as UTF-8 (SQLite's default; a file made
// through the UTF-16 interface holds UTF-16, and every attached one the same).
bool holdsUtf8(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    bool utf8 = false;
    if (sqlite3_prepare_v2(db, "pragma encoding", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        utf8 = name && qstrcmp(name, "UTF-8") == 0;
    }
    sqlite3_finalize(st);
    return utf8;
}

} // namespace

LoadedResult loadSqlite(Connection &conn, const QString &sql, LoadProgress *progress, bool keepAll)
{
    sqlite3 *db = handleOf(conn);
    // Text of a UTF-8 file is taken as the bytes of the page: SQLite's text
    // accessor would first copy it to end it with a zero. Asked at the first
    // text cell (-1: not yet).
    int utf8File = -1;
    LoadedResult r;
    ProgressTicker ticker(progress);
    qint64 rowsRead = 0;
    if (!ticker.start()) {
        r.partial = true;
        return r;
    }
    ProgressHandler handler(db, ticker, rowsRead, progress != nullptr);
    // Jet's "Delete * from T" (the dictionary's own statement) is "delete from T" here.
    static const QRegularExpression jetDelete(QStringLiteral("^\\s*delete\\s+\\*\\s*from\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString statement = sql;
    if (const auto m = jetDelete.match(statement); m.hasMatch())
        statement.replace(0, m.capturedLength(), QStringLiteral("delete from"));
    const QByteArray text = statement.toUtf8();
    const char *at = text.constData();
    const char *end = at + text.size();
    qint64 changed = 0;
    bool anyChange = false;
    ScriptError::Ran before; // statements of the text that have run
    auto failed = [&](int rc) {
        try {
            fail(conn, db, rc);
        } catch (const DbError &e) {
            throwScriptFailure(e, before);
        }
    };
    while (at < end) {
        Stmt st;
        const char *tail = nullptr;
        int rc = sqlite3_prepare_v2(db, at, int(end - at), &st.p, &tail);
        if (rc != SQLITE_OK)
            failed(rc);
        at = tail ? tail : end;
        if (!st.p)
            continue; // blanks or a comment
        const int cols = sqlite3_column_count(st.p);
        const bool reading = cols > 0 && !r.hasRows;
        // A script's results after the first are kept too, each in a store of its own.
        const bool extra = cols > 0 && !reading && keepAll;
        LoadedResult more;
        if (reading) {
            r.hasRows = true;
            readFields(db, st.p, r);
            r.cells = std::make_shared<CellStore>(cols);
            ticker.begin(r.fields, r.cells);
        } else if (extra) {
            readFields(db, st.p, more);
            more.cells = std::make_shared<CellStore>(cols);
        }
        const bool keeping = reading || extra;
        LoadedResult &into = extra ? more : r;
        auto keepMore = [&] {
            for (int c = 0; c < cols; ++c)
                if (more.fields[size_t(c)].type == adEmpty)
                    more.fields[size_t(c)].type = adVarWChar;
            r.more.push_back({std::move(more.fields), std::move(more.cells)});
        };
        const qint64 changesBefore = sqlite3_total_changes64(db);
        std::vector<bool> typed(size_t(cols), false);
        std::vector<int> scale(size_t(cols), 0);
        if (keeping)
            for (int c = 0; c < cols; ++c) {
                typed[size_t(c)] = into.fields[size_t(c)].type != adEmpty;
                scale[size_t(c)] = declaredScale(sqlite3_column_decltype(st.p, c));
            }
        CellStore *cells = keeping ? into.cells.get() : nullptr;
        while ((rc = sqlite3_step(st.p)) == SQLITE_ROW) {
            if (!cells)
                continue;
            if (!ticker.row(rowsRead))
                break;
            for (int c = 0; c < cols; ++c) {
                const int storage = sqlite3_column_type(st.p, c);
                if (storage == SQLITE_NULL) {
                    cells->appendNull();
                    continue;
                }
                if (!typed[size_t(c)]) {
                    into.fields[size_t(c)].type = codeFromStorage(storage);
                    typed[size_t(c)] = true;
                }
                if (scale[size_t(c)] > 0 && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
                    // A decimal column's number with its declared scale.
                    char buf[ScaledChars];
                    size_t len = 0;
                    if (storage == SQLITE_FLOAT) {
                        len = appendShortest(sqlite3_column_double(st.p, c), buf);
                    } else {
                        len = size_t(std::to_chars(buf, buf + ShortestChars, sqlite3_column_int64(st.p, c)).ptr - buf);
                    }
                    len = padScale(buf, len, scale[size_t(c)]);
                    cells->appendCell(QByteArrayView(buf, qsizetype(len)));
                } else if (storage == SQLITE_FLOAT) {
                    // The shortest text that reads back as the same double, so a
                    // value located by its original text matches exactly.
                    char buf[ShortestChars];
                    const size_t len = appendShortest(sqlite3_column_double(st.p, c), buf);
                    cells->appendCell(QByteArrayView(buf, qsizetype(len)));
                } else if (storage == SQLITE_INTEGER) {
                    // The same digits SQLite's own text gives, without its
                    // conversion of the value in place.
                    char buf[ShortestChars];
                    const auto res = std::to_chars(buf, buf + sizeof buf, sqlite3_column_int64(st.p, c));
                    cells->appendCell(QByteArrayView(buf, qsizetype(res.ptr - buf)));
                } else if (storage == SQLITE_BLOB) {
                    const void *b = sqlite3_column_blob(st.p, c);
                    cells->appendCell(QByteArrayView(static_cast<const char *>(b), sqlite3_column_bytes(st.p, c)));
                } else {
                    if (utf8File < 0)
                        utf8File = holdsUtf8(db) ? 1 : 0;
                    const char *t = utf8File ? static_cast<const char *>(sqlite3_column_blob(st.p, c))
                                             : reinterpret_cast<const char *>(sqlite3_column_text(st.p, c));
                    const int n = sqlite3_column_bytes(st.p, c);
                    cells->appendCell(QByteArrayView(n > 0 ? t : "", n));
                }
            }
            ++rowsRead;
        }
        const bool stopped =
            ticker.stopped() || ((handler.interrupted || DbJob::currentCancelled()) && (rc & 0xff) == SQLITE_INTERRUPT);
        if (stopped && !reading && cols == 0 && !sqlite3_stmt_readonly(st.p))
            throw DbError(QStringLiteral("操作已取消，没有执行完的语句所做的修改已撤销。"));
        if (stopped) {
            // The rows read so far stay; the statements after this one do not run.
            if (reading)
                for (int c = 0; c < cols; ++c)
                    if (!typed[size_t(c)])
                        r.fields[size_t(c)].type = adVarWChar;
            if (extra)
                keepMore();
            r.partial = true;
            break;
        }
        if (rc != SQLITE_DONE)
            failed(rc);
        ++before.statements;
        if (reading) {
            for (int c = 0; c < cols; ++c)
                if (!typed[size_t(c)])
                    r.fields[size_t(c)].type = adVarWChar;
        } else if (cols > 0) {
            ++r.moreResults;
            if (extra)
                keepMore();
        } else if (!sqlite3_stmt_readonly(st.p)) {
            changed += sqlite3_total_changes64(db) - changesBefore;
            anyChange = true;
        }
        before.changed = changed;
    }
    r.statementsRun = before.statements;
    r.changed = changed;
    if (!r.hasRows)
        r.rowsAffected = anyChange ? int(changed) : -1;
    return r;
}

} // namespace nv
