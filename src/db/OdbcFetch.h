#pragma once

#include "db/DbLoad.h"

namespace nv {

class LoadProgress;

/// Runs sql on a statement of its own on the ODBC connection handle `dbc`
/// (the SQLHDBC of an open QODBC connection) and reads the rows of the first
/// row-returning result: field names and types, cells, and otherwise the
/// rows changed. The base table is left to the caller. Cells hold the same
/// text as the values Qt's ODBC driver would give: dates as "yyyy-MM-dd",
/// date-times as "yyyy-MM-dd hh:mm:ss[.zzz]", numbers as the driver writes
/// them, binary data as its bytes. blocks: rows may be fetched many at a
/// call where the driver can (FreeTDS then drops the server's messages that
/// come between two results, so a text that may hold more than one
/// statement is read a row at a time there).
/// \throws DbError; a ScriptError when a statement fails after others ran
LoadedResult runOdbc(void *dbc, const QString &sql, LoadProgress *progress, bool blocks = true, bool keepAll = false);

} // namespace nv
