/*
 * Writes rows into a new SQLite database file. The constructor opens the file, exec runs single
 * statements, and beginInsert, insertRow and endInsert share the prepared statement in m_insert,
 * so they must run in that order for one table at a time. SQLite errors in these steps become
 * std::runtime_error.
 */
#include "SqliteWriter.h"

#include <QFile>
#include <sqlite3.h>
#include <stdexcept>

namespace nv::demo {

QString quoteName(const QString &name)
{
    QString n = name;
    // Inner quotes are doubled, so a"b becomes "a""b".
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

SqliteWriter::SqliteWriter(const QString &file)
{
    // Removes an old file first, so that no earlier tables remain.
    QFile::remove(file);
    if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        fail(QStringLiteral("cannot create %1").arg(file));
    // Without a journal there is no rollback: a failed run leaves a file to discard.
    exec(QStringLiteral("PRAGMA journal_mode=OFF"));
    exec(QStringLiteral("PRAGMA synchronous=OFF"));
}

SqliteWriter::~SqliteWriter()
{
    if (m_insert)
        sqlite3_finalize(m_insert);
    sqlite3_close(m_db);
}

void SqliteWriter::fail(const QString &what)
{
    const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
    throw std::runtime_error((what + QStringLiteral(": ") + detail).toStdString());
}

void SqliteWriter::exec(const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString e = QString::fromUtf8(err ? err : "");
        // Freed only after the message has been copied.
        sqlite3_free(err);
        throw std::runtime_error((sql.left(80) + QStringLiteral(": ") + e).toStdString());
    }
}

void SqliteWriter::beginInsert(const QString &table, const QStringList &columns)
{
    QStringList names, marks;
    for (const QString &c : columns) {
        names << quoteName(c);
        marks << QStringLiteral("?");
    }
    // One transaction for all rows avoids a commit per row.
    exec(QStringLiteral("BEGIN"));
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quoteName(table), names.join(u','), marks.join(u','))
                               .toUtf8();
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &m_insert, nullptr) != SQLITE_OK)
        fail(QStringLiteral("prepare insert into %1").arg(table));
}

void SqliteWriter::insertRow(const Row &row)
{
    for (size_t i = 0; i < row.size(); ++i) {
        // SQLite numbers parameters from 1.
        const int k = int(i) + 1;
        const Value &v = row[i];
        if (const auto *n = std::get_if<qint64>(&v))
            sqlite3_bind_int64(m_insert, k, *n);
        else if (const auto *d = std::get_if<double>(&v))
            sqlite3_bind_double(m_insert, k, *d);
        else if (const auto *s = std::get_if<QString>(&v)) {
            const QByteArray u = s->toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, as u is gone before the step.
            sqlite3_bind_text(m_insert, k, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        } else
            sqlite3_bind_null(m_insert, k);
    }
    if (sqlite3_step(m_insert) != SQLITE_DONE)
        fail(QStringLiteral("insert row"));
    // A reset is needed before the statement can be bound and run again.
    sqlite3_reset(m_insert);
    sqlite3_clear_bindings(m_insert);
}

void SqliteWriter::endInsert()
{
    sqlite3_finalize(m_insert);
    // Keeps the destructor from finalizing it twice.
    m_insert = nullptr;
    exec(QStringLiteral("COMMIT"));
}

} // namespace nv::demo
