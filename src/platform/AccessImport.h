#pragma once

#include <QSqlDatabase>
#include <QString>

namespace nv {

/// True when the file begins like an Access (Jet 3 or Jet 4) database.
bool IsAccessFile(const QString &path);
/// True when the file begins like a SQLite database.
bool IsSqliteFile(const QString &path);

/// Copies every user table of an Access database (columns, types, values,
/// Nulls, Chinese text) into an open SQLite database.
/// Returns the tables copied with their row counts, in file order.
/// \throws DbError when the file cannot be read
QList<QPair<QString, qint64>> ImportAccessDatabase(const QString &mdbFile, QSqlDatabase &target);

} // namespace nv
