#include "db/Connection.h"
#include "db/DbLoad.h"
#include "db/DbTypes.h"
#include "db/OdbcApi.h"
#include "db/OdbcWrite.h"
#include "db/ResultSet.h"
#include "db/Transaction.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <charconv>
#include <functional>
#include <limits>
#include <optional>

// Rows are written back the way the Windows component does for a client-side
// optimistic result: one parameterised statement on the base table, located
// by the primary key plus the original values of the changed columns, or by
// all original values when the table has no key. A statement that changes
// no row or more than one is undone and reported as a conflict.

namespace nv {

namespace {

const QString kConflict = QStringLiteral("该行已被其他用户修改或删除，未能保存。");
const QString kNotLocated =
    QStringLiteral("无法在数据库中准确地找到这一行，未能保存：它仍是读取时的样子，但列“%1”的原值不能原样交给数据库比较"
                   "（例如比驱动程序能读出的更精细或超出其范围的日期、时间和浮点数）。修改仍保留在表格中。");
const QString kBeyondDriver =
    QStringLiteral("无法在数据库中准确地找到这一行，未能保存：列“%1”的原值“%2”超出了驱动程序能交给数据库比较的范围。"
                   "修改仍保留在表格中。");
const QString kFiner = QStringLiteral(
    "无法在数据库中准确地找到这一行，未能保存：列“%1”的值“%2”比毫秒更精细，这种数据库的驱动程序只能按毫秒比较和写入。"
    "修改仍保留在表格中。");
const QString kFinerTyped =
    QStringLiteral("未能保存：给列“%1”填的值“%2”比毫秒更精细，这种数据库的驱动程序只能按毫秒写入，不把它截短后写入。"
                   "修改仍保留在表格中。");
const QString kNotAlone = QStringLiteral(
    "未能保存：数据表没有主键，表中另有 %1 行与这一行的值完全相同，无法只修改这一行。修改仍保留在表格中。");

// A write that changed no row or more than one, undone.
struct NotOneRow {
    int rows;
};

} // namespace

bool isWriteConflict(const DbError &e)
{
    return e.description() == kConflict;
}

namespace {

bool isLongType(int type)
{
    return type == adLongVarChar || type == adLongVarWChar || type == adLongVarBinary;
}

// The column as it is compared with its original value in the WHERE of a
// write; empty when it cannot be compared. T-SQL cannot compare text, ntext
// and image with "="; their (max) casts it can, from SQL Server 2005 on.
QString comparedColumn(const Connection &conn, int type, const QString &column)
{
    if (conn.backend() == Backend::Sqlite || !isLongType(type))
        return column;
    if (conn.dialect() == SqlDialect::TSql && conn.serverVersion() >= 9) {
        const QString as = type == adLongVarChar    ? QStringLiteral("varchar(max)")
                           : type == adLongVarWChar ? QStringLiteral("nvarchar(max)")
                                                    : QStringLiteral("varbinary(max)");
        return QStringLiteral("CAST(") + column + QStringLiteral(" AS ") + as + u')';
    }
    return {};
}

// Whether a column can locate a row at all on this connection.
bool comparable(const Connection &conn, int type)
{
    return !comparedColumn(conn, type, QStringLiteral("c")).isEmpty();
}

bool isDateType(int type)
{
    return type == adDate || type == adDBDate || type == adDBTime || type == adDBTimeStamp;
}

bool isIntegerType(int type)
{
    return type == adTinyInt || type == adSmallInt || type == adInteger || type == adBigInt;
}

// Dates and times finer than the driver binds them (milliseconds at most):
// sent as the text read (or typed), which the server turns into the
// column's type with every digit. SQL Server's datetime2, time and
// datetimeoffset always, through the type of the finest precision (a column
// of less converts to it exactly); PostgreSQL's timestamp and time when the
// text (`text`, the value at hand) is finer than milliseconds. Empty for
// every other column and value.
QString exactCast(const Connection &conn, const FieldInfo &f, const QString &text)
{
    if (conn.dialect() == SqlDialect::TSql) {
        if (f.serverType == u"datetime2")
            return QStringLiteral("datetime2(7)");
        if (f.serverType == u"time")
            return QStringLiteral("time(7)");
        if (f.serverType == u"datetimeoffset")
            return QStringLiteral("datetimeoffset(7)");
    } else if (conn.dialect() == SqlDialect::Postgres && fractionDigits(text) > 3) {
        if (f.serverType == u"timestamp" || f.serverType == u"timestamp without time zone")
            return QStringLiteral("timestamp");
        if (f.serverType == u"time" || f.serverType == u"time without time zone")
            return QStringLiteral("time");
    }
    return {};
}

QString textOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? v.toString() : QString::fromUtf8(cellText(v));
}

// A date or time finer than milliseconds on a back end whose driver binds
// milliseconds at most: neither found (original) nor written (typed), as it would be cut.
void requireMilliseconds(const Connection &conn, const FieldInfo &f, int type, const QString &text, bool typed)
{
    const bool dateType = type == adDate || type == adDBDate || type == adDBTime || type == adDBTimeStamp;
    if (conn.backend() == Backend::Odbc && dateType && fractionDigits(text) > 3 &&
        !finerThanMilliseconds(type, text).isEmpty())
        throw DbError((typed ? kFinerTyped : kFiner).arg(f.name, text.trimmed()));
}

// The value of an exactly cast column (see exactCast) as it is sent: its
// text with the whole fraction, Null for Null and empty text.
QVariant exactText(int type, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QVariant(QMetaType::fromType<QString>());
    const QString text = v.typeId() == QMetaType::QString ? v.toString().trimmed() : QString::fromUtf8(cellText(v));
    if (text.isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    const QString finer = finerThanMilliseconds(type, text);
    return finer.isEmpty() ? text : finer;
}

// A column's name as it stands in the statement, quoted for the back end.
QString columnName(const Connection &conn, const FieldInfo &f)
{
    return quoteIdentifier(conn.dialect(), f.baseColumn);
}

// Types whose original value is bound exactly as the server holds it; the
// others (dates, times, doubles) may be held more finely than they are read.
bool boundExactly(int type)
{
    return isIntegerType(type) || isTextType(type) || isBinaryType(type) || type == adNumeric || type == adCurrency ||
           type == adBoolean;
}

// An integer's digits read whole, never through int; nothing for any other text.
std::optional<qlonglong> wholeInteger(QByteArrayView digits)
{
    qlonglong v = 0;
    const char *end = digits.data() + digits.size();
    const auto r = std::from_chars(digits.data(), end, v);
    if (r.ec != std::errc() || r.ptr != end || digits.isEmpty())
        return std::nullopt;
    return v;
}

// The range of an integer column: 64 bits on SQLite whatever the declared
// type; the ODBC types' own sizes otherwise (tinyint's sign differs between
// drivers and is left to the server).
std::pair<qlonglong, qlonglong> integerRange(Backend b, int type)
{
    if (b == Backend::Odbc && type == adInteger)
        return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    if (b == Backend::Odbc && type == adSmallInt)
        return {std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
    return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
}

// A value typed for an integer column that the column cannot hold is
// refused before anything is sent: never stored cut, wrapped or rounded.
void requireFits(Backend b, const FieldInfo &f, const QVariant &typed, const QVariant &bound)
{
    if (!isIntegerType(f.type) || bound.isNull())
        return;
    const auto [lo, hi] = integerRange(b, f.type);
    bool beyond = false;
    if (bound.typeId() == QMetaType::QString) {
        // Digits that did not read as a 64-bit integer are too wide for any.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        beyond = digits.match(bound.toString().trimmed()).hasMatch();
    } else if (bound.canConvert<qlonglong>()) {
        const qlonglong v = bound.toLongLong();
        beyond = v < lo || v > hi;
    }
    if (beyond)
        throw DbError(QStringLiteral("值“%1”超出了列“%2”能存放的整数范围（%3 到 %4），未能保存。")
                          .arg(typed.toString().trimmed(), f.name)
                          .arg(lo)
                          .arg(hi));
}

// SQLite keeps dates as text: written in the form the rows are read in
// ("yyyy-MM-dd hh:mm:ss"), not in Qt's binding form with a 'T'.
QVariant forBackend(Backend b, int type, const QVariant &v)
{
    // A time finer than milliseconds keeps every digit typed.
    if (b == Backend::Sqlite && v.typeId() == QMetaType::QString)
        if (const QString finer = finerThanMilliseconds(type, v.toString()); !finer.isEmpty())
            return finer;
    QVariant bound = bindableValue(type, v);
    if (b == Backend::Sqlite && !bound.isNull() &&
        (bound.typeId() == QMetaType::QDateTime || bound.typeId() == QMetaType::QDate ||
         bound.typeId() == QMetaType::QTime))
        return QString::fromUtf8(cellText(bound));
    return bound;
}

// A value as it is bound in a statement: a server's single-precision column
// holds the nearest float, so the value is bound as that float (a value
// read back then finds its row).
QVariant boundValue(Backend b, int type, const QVariant &v)
{
    QVariant bound = forBackend(b, type, v);
    if (b == Backend::Odbc && type == adSingle && !bound.isNull() && bound.typeId() == QMetaType::Double)
        return double(float(bound.toDouble()));
    return bound;
}

// A write given up on by its caller (a server that did not answer the
// cancel, where a link cannot be cut: see ServerLink) ends here when its
// server answers at last: runWrite has rolled it back (or finished a commit
// that was under way), and nothing of the caller's is touched any more.
struct GivenUpWrite {};

// After the statement, before the write touches its result again.
void handOver()
{
    if (DbJob *job = DbJob::current()) {
        std::lock_guard l(job->hookMutex());
        if (!job->deliver())
            throw GivenUpWrite{};
    }
}

// Whether SQL Server has an UPDATE trigger on the table (it then refuses an
// UPDATE with OUTPUT and no INTO); false where it cannot tell.
bool hasUpdateTrigger(void *dbc, const QString &tableSql)
{
    QList<QByteArray> answer;
    try {
        odbc::execute(dbc,
                      QStringLiteral("SELECT CASE WHEN OBJECTPROPERTY(OBJECT_ID(?), 'HasUpdateTrigger') = 1 THEN 0x01 "
                                     "ELSE 0x00 END"),
                      {tableSql}, &answer);
    } catch (const DbError &) {
        return false;
    }
    return answer.size() == 1 && answer.front() == QByteArray(1, '\x01');
}

// Work done in a write's transaction after its statement changed one row
// and before the commit (on ODBC connections: their handle).
using InTransaction = std::function<void(void *dbc)>;

int runWrite(QSqlDatabase &db, const Connection &conn, const QString &sql, const QVariantList &values, bool exactlyOne,
             QList<QByteArray> *returned = nullptr, const InTransaction &then = {})
{
    conn.requireOneStatementHere(sql);
    // From here on nothing of the caller's is used until handOver().
    if (DbJob *job = DbJob::current())
        job->allowGiveUp();
    // A write of one row runs in a transaction where the driver has them:
    // rolled back when it goes without its commit (a failure, not one row, a cancel).
    std::optional<Transaction> tx;
    if (exactlyOne && db.driver()->hasFeature(QSqlDriver::Transactions)) {
        try {
            tx.emplace(db);
        } catch (const DbError &) {
            // None began: the statement commits by itself, as below.
        }
    }
    // A statement without a transaction commits by itself: not after a cancel.
    if (!tx && !DbJob::enterCommitCurrent())
        throw DbError(QStringLiteral("操作已取消，修改没有保存。"));
    qint64 n = -1;
    std::optional<DbError> failure;
    if (db.driverName() == u"QODBC") {
        // Bound by ODBC itself: Qt's driver may send text as narrow characters,
        // which loses what the server's code page lacks on its way to an nvarchar column.
        try {
            n = odbc::execute(odbc::connectionHandle(db), sql, values, returned);
            if (then && (!exactlyOne || n == 1))
                then(odbc::connectionHandle(db));
        } catch (const DbError &e) {
            failure = e;
        }
    } else {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        bool ok = q.prepare(sql);
        if (ok) {
            for (const QVariant &v : values)
                q.addBindValue(v);
            ok = q.exec();
        }
        if (ok)
            n = q.numRowsAffected();
        else
            failure = dbErrorFrom(q.lastError());
        q.finish();
    }
    if (failure)
        throw *failure;
    if (exactlyOne && n != 1)
        throw NotOneRow{int(n)};
    if (!tx)
        return int(n);
    // Stopped by the user or the time limit before it was committed: undone.
    if (!DbJob::enterCommitCurrent())
        throw DbError(QStringLiteral("操作已取消，修改已撤销。"));
    try {
        tx->commitNow();
    } catch (const DbError &e) {
        if (DbJob::currentCancelled())
            throw DbError(QStringLiteral("取消时修改正在提交，与服务器的连接已断开，不能确定修改是否已经保存。"
                                         "请在服务器恢复后刷新，核对这一行。") +
                              QStringLiteral("\r\n") + e.description(),
                          WriteOutcomeUnknownState);
        throw;
    }
    return int(n);
}

} // namespace

QSqlDatabase ResultSet::writableDatabase() const
{
    m_conn->reopenIfDropped();
    if (m_conn->isReadOnly())
        throw DbError(m_conn->readOnlyReason());
    QSqlDatabase db = m_conn->database();
    if (!db.isOpen())
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    return db;
}

void ResultSet::writeChanges()
{
    // The user's own attempt (leaving the row again) may reopen a connection
    // that dropped; a write that failed is never repeated behind their back.
    QSqlDatabase db = writableDatabase();
    auto column = [&](int i) { return columnName(*m_conn, m_fields[size_t(i)]); };
    if (m_versionLost.count(m_pos))
        throw DbError(QStringLiteral(
            "这一行上次保存后，没能读到数据库给它的新版本（timestamp 列），无法确定它此后没有被别人修改，"
            "未能保存。请刷新后再修改。修改仍保留在表格中。"));

    QStringList sets, where;
    QVariantList values;
    std::map<int, qsizetype> setAt; // a changed column's value in values
    for (const auto &[col, v] : m_pending) {
        const FieldInfo &f = m_fields[size_t(col)];
        setAt[col] = values.size();
        if (const QString cast = exactCast(*m_conn, f, textOf(v)); !cast.isEmpty()) {
            sets << column(col) + QStringLiteral(" = CAST(? AS ") + cast + u')';
            values << exactText(f.type, v);
            continue;
        }
        if (v.typeId() == QMetaType::QString)
            requireMilliseconds(*m_conn, f, f.type, v.toString(), true);
        sets << column(col) + QStringLiteral(" = ?");
        values << boundValue(m_conn->backend(), f.type, v);
        requireFits(m_conn->backend(), f, v, values.back());
    }
    bool hasKey = false;
    for (const auto &f : m_fields)
        hasKey = hasKey || f.primaryKey;
    const Backend backend = m_conn->backend();
    std::vector<int> used;
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldInfo &f = m_fields[size_t(i)];
        const bool changed = m_pending.count(i) > 0;
        // A row version tells any change of the row by someone else.
        const bool use = !hasKey || f.primaryKey || changed || f.rowVersion;
        if (use && comparable(*m_conn, f.type)) {
            where << locate(db, i, values);
            used.push_back(i);
        }
    }
    if (where.isEmpty())
        throw DbError(QStringLiteral("没有可以用来找到这一行的列，未能保存。"));
    // The row version the write gives the row, read back for the next edit
    // of the row and for the journal: by the key (new values where they
    // change) in the write's transaction, or, without a key, from the
    // statement itself (OUTPUT, SQL Server 2005 onwards).
    int version = -1;
    for (int i = 0; i < fieldCount() && version < 0; ++i)
        if (m_fields[size_t(i)].rowVersion && db.driverName() == u"QODBC")
            version = i;
    QString output;
    InTransaction readVersion;
    QList<QByteArray> versions;
    // The row after the write, found by the given columns: the new value of
    // a changed one, the original of any other.
    auto after = [&](const std::vector<int> &by, QVariantList &byValues) {
        QStringList conditions;
        for (int i : by) {
            if (const auto at = setAt.find(i); at == setAt.end()) {
                conditions << locate(db, i, byValues);
            } else if (values[at->second].isNull()) {
                conditions << column(i) + QStringLiteral(" IS NULL");
            } else {
                const QString cast = exactCast(*m_conn, m_fields[size_t(i)], textOf(m_pending.at(i)));
                conditions << column(i) + (cast.isEmpty() ? QStringLiteral(" = ?")
                                                          : QStringLiteral(" = CAST(? AS ") + cast + u')');
                byValues << values[at->second];
            }
        }
        return conditions;
    };
    auto readBack = [&](QStringList conditions, QVariantList byValues) {
        const QString select = QStringLiteral("SELECT ") + column(version) + QStringLiteral(" FROM ") + m_tableSql +
                               QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        m_conn->requireOneStatementHere(select);
        readVersion = [select, byValues, &versions](void *dbc) { odbc::execute(dbc, select, byValues, &versions); };
    };
    if (version >= 0 && hasKey) {
        std::vector<int> key;
        for (int i = 0; i < fieldCount(); ++i)
            if (m_fields[size_t(i)].primaryKey)
                key.push_back(i);
        QVariantList byValues;
        const QStringList conditions = after(key, byValues);
        readBack(conditions, byValues);
    } else if (version >= 0 && m_conn->serverVersion() >= 9 &&
               !hasUpdateTrigger(odbc::connectionHandle(db), m_tableSql)) {
        output = QStringLiteral(" OUTPUT inserted.") + column(version);
    } else if (version >= 0) {
        // SQL Server refuses OUTPUT on a table with triggers: the row is
        // found by every value it now holds and a version other than the
        // one it had (none found, or more than one: not known).
        std::vector<int> others;
        for (int i : used)
            if (i != version)
                others.push_back(i);
        QVariantList byValues;
        QStringList conditions = after(others, byValues);
        conditions << column(version) + QStringLiteral(" <> ?");
        byValues << QVariant(QByteArray(originalText(version)));
        readBack(conditions, byValues);
    }
    const QString sql = QStringLiteral("UPDATE ") + m_tableSql + QStringLiteral(" SET ") +
                        sets.join(QStringLiteral(", ")) + output + QStringLiteral(" WHERE ") +
                        where.join(QStringLiteral(" AND "));
    try {
        runWrite(db, *m_conn, sql, values, true, output.isEmpty() ? nullptr : &versions, readVersion);
        handOver();
    } catch (const NotOneRow &miss) {
        handOver();
        if (miss.rows > 1)
            throw DbError(kNotAlone.arg(miss.rows - 1));
        // No row: changed by another user, or its values cannot be matched exactly.
        if (miss.rows == 0)
            if (const QStringList inexact = unmatchedColumns(db, used); !inexact.isEmpty())
                throw DbError(kNotLocated.arg(inexact.join(QStringLiteral("”、“"))));
        throw DbError(kConflict);
    } catch (const DbError &e) {
        handOver();
        m_conn->noteFailure(e);
        throw;
    }
    for (const auto &[col, v] : m_pending) {
        const FieldInfo &f = m_fields[size_t(col)];
        m_written[{m_pos, col}] =
            exactCast(*m_conn, f, textOf(v)).isEmpty() ? forBackend(backend, f.type, v) : exactText(f.type, v);
    }
    // A version that could not be read (no key, and a server before 2005):
    // the next write of the row is refused, saying why.
    if (version >= 0 && versions.size() == 1 && !versions.front().isNull())
        m_written[{m_pos, version}] = versions.front();
    else if (version >= 0)
        m_versionLost.insert(m_pos);
    m_pending.clear();
}

QByteArray ResultSet::originalText(int col) const
{
    if (auto it = m_written.find({m_pos, col}); it != m_written.end())
        return cellText(it->second);
    return m_cells->utf8(m_pos, col).toByteArray();
}

QString ResultSet::locate(QSqlDatabase & /*db*/, int col, QVariantList &values) const
{
    const QString name = columnName(*m_conn, m_fields[size_t(col)]);
    if (isNullAt(m_pos, col))
        return name + QStringLiteral(" IS NULL");
    const int type = m_fields[size_t(col)].type;
    const Backend backend = m_conn->backend();
    // The value as loaded (or as last written), from its text: keys and
    // original values are bound whole, whatever the conversions for display.
    const QByteArray text = originalText(col);
    if (const QString cast = exactCast(*m_conn, m_fields[size_t(col)], QString::fromUtf8(text)); !cast.isEmpty()) {
        values << QString::fromUtf8(text);
        return name + QStringLiteral(" = CAST(? AS ") + cast + u')';
    }
    requireMilliseconds(*m_conn, m_fields[size_t(col)], type, QString::fromUtf8(text), false);
    if (backend == Backend::Sqlite && !isBinaryType(type) && QString::fromUtf8(text).toUtf8() != text) {
        // Bytes SQLite keeps as text that are no UTF-8: found by the very bytes.
        values << text;
        return name + QStringLiteral(" = CAST(? AS TEXT)");
    }
    if (isIntegerType(type)) {
        if (const auto v = wholeInteger(text))
            values << *v;
        else
            values << QString::fromUtf8(text); // SQLite: a column may hold other values than integers
    } else if (backend == Backend::Sqlite && isDateType(type)) {
        values << QString::fromUtf8(text); // a SQLite date is found by the very text it is stored as
    } else if (isDateType(type)) {
        // ODBC's date structures hold the years 1 to 9999; a date read as
        // something else (a server's infinity, a year BC) cannot be bound.
        const QVariant v = typedValue(type, text);
        const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date()
                        : v.typeId() == QMetaType::QDate   ? v.toDate()
                                                           : QDate(1, 1, 1);
        if (v.typeId() == QMetaType::QString || d.year() < 1 || d.year() > 9999)
            throw DbError(kBeyondDriver.arg(m_fields[size_t(col)].name, QString::fromUtf8(text)));
        values << boundValue(backend, type, v);
    } else {
        values << boundValue(backend, type, typedValue(type, text));
    }
    // Long text and binary compared through their (max) casts on SQL Server.
    return comparedColumn(*m_conn, type, name) + QStringLiteral(" = ?");
}

QStringList ResultSet::unmatchedColumns(QSqlDatabase &db, const std::vector<int> &used) const
{
    // Found by the columns that are bound exactly, the row is read back and
    // the others compared as the program reads them.
    QStringList where, read, names;
    QVariantList values;
    std::vector<int> compared;
    for (int i : used) {
        if (isNullAt(m_pos, i) || boundExactly(m_fields[size_t(i)].type) ||
            !exactCast(*m_conn, m_fields[size_t(i)], QString::fromUtf8(originalText(i))).isEmpty()) {
            where << locate(db, i, values);
        } else {
            read << columnName(*m_conn, m_fields[size_t(i)]);
            compared.push_back(i);
            names << m_fields[size_t(i)].name;
        }
    }
    if (where.isEmpty() || compared.empty())
        return {};
    const QString sql = QStringLiteral("SELECT ") + read.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                        m_tableSql + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    m_conn->requireOneStatementHere(sql);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql))
        return {};
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return {};
    while (q.next()) {
        bool same = true;
        for (size_t k = 0; k < compared.size() && same; ++k) {
            const int type = m_fields[size_t(compared[k])].type;
            const QVariant v = q.value(int(k));
            same = !v.isNull() &&
                   cellText(typedValue(type, cellText(v))) == cellText(typedValue(type, originalText(compared[k])));
        }
        if (same)
            return names;
    }
    return {};
}

void ResultSet::insertNew()
{
    QSqlDatabase db = writableDatabase();
    QStringList cols, marks;
    QVariantList values;
    for (const auto &[col, v] : m_pending) {
        cols << quoteIdentifier(m_conn->dialect(), m_fields[size_t(col)].baseColumn);
        marks << QStringLiteral("?");
        values << boundValue(m_conn->backend(), m_fields[size_t(col)].type, v);
        requireFits(m_conn->backend(), m_fields[size_t(col)], v, values.back());
    }
    const QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO ") + m_tableSql + QStringLiteral(" DEFAULT VALUES")
                                       : QStringLiteral("INSERT INTO ") + m_tableSql + QStringLiteral(" (") +
                                             cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                             marks.join(QStringLiteral(", ")) + u')';
    try {
        runWrite(db, *m_conn, sql, values, false);
        handOver();
    } catch (const DbError &e) {
        handOver();
        m_conn->noteFailure(e);
        throw;
    }
    const qint64 row = m_cells->rowCount() + m_added;
    ++m_added;
    for (int i = 0; i < fieldCount(); ++i) {
        auto it = m_pending.find(i);
        m_written[{row, i}] =
            it == m_pending.end() ? QVariant() : forBackend(m_conn->backend(), m_fields[size_t(i)].type, it->second);
    }
    m_pending.clear();
    m_adding = false;
    m_pos = row;
}

} // namespace nv
