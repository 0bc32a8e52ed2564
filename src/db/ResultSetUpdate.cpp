#include "db/Connection.h"
#include "db/DbLoad.h"
#include "db/DbTypes.h"
#include "db/ResultSet.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>
#include <charconv>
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

// Long text and binary columns cannot be compared with "=" on SQL Server.
bool comparable(Backend b, int type)
{
    return b == Backend::Sqlite || (type != adLongVarChar && type != adLongVarWChar && type != adLongVarBinary);
}

bool isDateType(int type) { return type == adDate || type == adDBDate || type == adDBTime || type == adDBTimeStamp; }

bool isIntegerType(int type) { return type == adTinyInt || type == adSmallInt || type == adInteger || type == adBigInt; }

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
    QVariant bound = bindableValue(type, v);
    if (b == Backend::Sqlite && !bound.isNull()
        && (bound.typeId() == QMetaType::QDateTime || bound.typeId() == QMetaType::QDate
            || bound.typeId() == QMetaType::QTime))
        return QString::fromUtf8(cellText(bound));
    return bound;
}

int runWrite(QSqlDatabase &db, Backend backend, const QString &sql, const QVariantList &values, bool exactlyOne)
{
    Connection::requireOneStatement(sql, backend);
    const bool tx = exactlyOne && db.driver()->hasFeature(QSqlDriver::Transactions) && db.transaction();
    int n = -1;
    std::optional<DbError> failure;
    {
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
            failure = db.driverName() == u"QODBC" ? odbcStatementError(q) : dbErrorFrom(q.lastError());
        q.finish();
    }
    if (failure) {
        if (tx)
            db.rollback();
        throw *failure;
    }
    if (exactlyOne && n != 1) {
        if (tx)
            db.rollback();
        throw DbError(kConflict);
    }
    if (tx && !db.commit()) {
        const QSqlError e = db.lastError();
        db.rollback();
        throw dbErrorFrom(e);
    }
    return n;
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
    QSqlDriver *drv = db.driver();
    auto column = [&](int i) { return drv->escapeIdentifier(m_fields[size_t(i)].baseColumn, QSqlDriver::FieldName); };

    QStringList sets, where;
    QVariantList values;
    for (const auto &[col, v] : m_pending) {
        sets << column(col) + QStringLiteral(" = ?");
        values << forBackend(m_conn->backend(), m_fields[size_t(col)].type, v);
        requireFits(m_conn->backend(), m_fields[size_t(col)], v, values.back());
    }
    bool hasKey = false;
    for (const auto &f : m_fields)
        hasKey = hasKey || f.primaryKey;
    const Backend backend = m_conn->backend();
    auto locate = [&](int i) {
        if (isNullAt(m_pos, i)) {
            where << column(i) + QStringLiteral(" IS NULL");
        } else {
            where << column(i) + QStringLiteral(" = ?");
            values << locatingValue(i);
        }
    };
    for (int i = 0; i < fieldCount(); ++i) {
        const bool changed = m_pending.count(i) > 0;
        const bool use = hasKey ? (m_fields[size_t(i)].primaryKey || changed) : true;
        if (use && comparable(backend, m_fields[size_t(i)].type))
            locate(i);
    }
    if (where.isEmpty())
        throw DbError(QStringLiteral("没有可以用来找到这一行的列，未能保存。"));
    const QString sql = QStringLiteral("UPDATE ") + m_tableSql + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                        + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    try {
        runWrite(db, m_conn->backend(), sql, values, true);
    } catch (const DbError &e) {
        m_conn->noteFailure(e);
        throw;
    }
    for (const auto &[col, v] : m_pending)
        m_written[{m_pos, col}] = forBackend(backend, m_fields[size_t(col)].type, v);
    m_pending.clear();
}

QVariant ResultSet::locatingValue(int col) const
{
    const int type = m_fields[size_t(col)].type;
    const Backend backend = m_conn->backend();
    // The value as loaded (or as last written), from its text: keys and
    // original values are bound whole, whatever the conversions for display.
    QByteArray text;
    if (auto it = m_written.find({m_pos, col}); it != m_written.end())
        text = cellText(it->second);
    else
        text = m_cells->utf8(m_pos, col).toByteArray();
    if (isIntegerType(type)) {
        if (const auto v = wholeInteger(text))
            return *v;
        return QString::fromUtf8(text); // SQLite: a column may hold other values than integers
    }
    // A SQLite date is found by the very text it is stored as.
    if (backend == Backend::Sqlite && isDateType(type))
        return QString::fromUtf8(text);
    return forBackend(backend, type, typedValue(type, text));
}

void ResultSet::insertNew()
{
    QSqlDatabase db = writableDatabase();
    QSqlDriver *drv = db.driver();
    QStringList cols, marks;
    QVariantList values;
    for (const auto &[col, v] : m_pending) {
        cols << drv->escapeIdentifier(m_fields[size_t(col)].baseColumn, QSqlDriver::FieldName);
        marks << QStringLiteral("?");
        values << forBackend(m_conn->backend(), m_fields[size_t(col)].type, v);
        requireFits(m_conn->backend(), m_fields[size_t(col)], v, values.back());
    }
    const QString sql = cols.isEmpty()
                            ? QStringLiteral("INSERT INTO ") + m_tableSql + QStringLiteral(" DEFAULT VALUES")
                            : QStringLiteral("INSERT INTO ") + m_tableSql + QStringLiteral(" (") + cols.join(QStringLiteral(", "))
                                  + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + u')';
    try {
        runWrite(db, m_conn->backend(), sql, values, false);
    } catch (const DbError &e) {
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
