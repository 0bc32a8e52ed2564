#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

namespace nv {

/// True when the file begins like an Access (Jet 3 or Jet 4) database.
bool isAccessFile(const QString &path);
/// True when the file begins like a SQLite database.
bool isSqliteFile(const QString &path);

/// Tables copied from an Access database with their row counts, in file order.
using AccessTableCounts = QList<QPair<QString, qint64>>;

/// Copies every user table of an Access database (columns, types, values,
/// Nulls, Chinese text) into an open SQLite database, in one transaction:
/// on failure nothing is left in the target.
/// Jet 4 text is Unicode in the file. Jet 3 text is in a code page: the one
/// the file records (936 for a Chinese file), or jet3CodePage when it is not 0.
/// Dates become text "yyyy-MM-dd hh:mm:ss".
/// Returns the tables copied with their row counts, in file order.
/// \throws DbError when the file cannot be read or the target refuses a table
QList<QPair<QString, qint64>> importAccessDatabase(const QString &mdbFile, QSqlDatabase &target, int jet3CodePage = 0);

/// Converts an Access database into a new SQLite file. The file appears
/// only when the whole conversion succeeded; an existing file is never
/// replaced.
/// \throws DbError when the input cannot be read, the output exists or cannot be written
AccessTableCounts convertAccessToSqlite(const QString &mdbFile, const QString &sqliteFile, int jet3CodePage = 0);

/// The code page of Jet 3 text for a file that records codePage and the
/// sort order's language langId (0 when the file records none).
int jet3TextCodePage(int codePage, int langId);

/// Access date value (days since 1899-12-30, the fraction the time of day)
/// as "yyyy-MM-dd hh:mm:ss"; empty for a value outside years 100 to 9999.
QString accessDateText(double value);

} // namespace nv
