#pragma once

#include <QString>
#include <QVariantList>

namespace nv::odbc {

/// Runs one statement with "?" markers on the ODBC connection handle `dbc`,
/// each value bound by its own type: text as wide characters (so that text
/// outside the server's code page reaches nvarchar columns intact), whole
/// numbers, doubles, truth values, dates, times, date-times and bytes as
/// themselves; a typed Null as Null of its type. Returns the rows changed.
/// With `returned`, the statement returns rows (a SELECT, an OUTPUT clause):
/// the bytes of each row's first column (up to 64, a Null as a null
/// QByteArray) are appended there and their count is returned.
/// \throws DbError with the driver's description and SQLSTATE
qint64 execute(void *dbc, const QString &sql, const QVariantList &values, QList<QByteArray> *returned = nullptr);

} // namespace nv::odbc
