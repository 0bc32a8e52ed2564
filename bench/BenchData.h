#pragma once

#include <QString>

namespace nv {
class Connection;
}

namespace nv::bench {

/// Writes a SQLite file with table T of `rows` rows x 12 columns (integers,
/// decimals, dates, ASCII and Chinese text, about 5 % Nulls). Deterministic.
void generateBigTable(const QString &file, int rows);

/// Writes a dictionary file (the four dictionary tables) describing T, with
/// `extraTables` further tables for the picker; with `fieldsEach`, each of
/// them has that many fields in 数据库字段文档 (names and accounting captions
/// that recur from table to table, as a real dictionary's do).
void generateDictionary(const QString &file, int extraTables, int fieldsEach = 0);

/// Creates table T in the current database of a SQL Server connection
/// (the same 12 columns) and fills it from the tab-separated dump of the
/// SQLite table ("\\N" for Null), a thousand rows a statement.
/// \throws nv::DbError
void fillSqlServerTable(Connection &conn, const QString &dumpFile);

} // namespace nv::bench
