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
/// statement is read a row at a time there). utf8Text: the driver gives
/// character data as UTF-8 when asked for SQL_C_CHAR (FreeTDS with
/// ClientCharset=UTF-8); bounded text columns are then read so. keepAll:
/// the rows of every row-returning result after the first are kept too,
/// each in a store of its own (`more`), as for the user's script.
/// \throws DbError; a ScriptError when a statement fails after others ran
LoadedResult runOdbc(void *dbc, const QString &sql, LoadProgress *progress, bool blocks = true, bool utf8Text = false,
                     bool keepAll = false);

/// Rows the first fetch of a read in blocks asks for: about a screenful, so
/// that the first rows are there without waiting for a whole block; the
/// fetches after it ask for as many as a block holds (up to BlockRows).
constexpr unsigned FirstFetchRows = 64;
constexpr unsigned BlockRows = 1024;

} // namespace nv
