#pragma once

#include <QString>

namespace nv {

/// The SQL spoken by the database behind a connection, as far as the
/// statements the program writes itself depend on it.
enum class SqlDialect {
    Sqlite,   // SQLite: "name"
    TSql,     // Microsoft SQL Server (and servers that speak TDS): [name]
    Postgres, // PostgreSQL through psqlODBC: "name"
    Ansi,     // any other ODBC database: "name"
};

/// An identifier delimited for the dialect, so that any legal name stands
/// for itself: [name] with "]" doubled for T-SQL, "name" with '"' doubled
/// for the others.
QString quoteIdentifier(SqlDialect dialect, const QString &name);

/// True for a name that can stand in SQL undelimited: a letter or "_",
/// then letters, digits and "_" (for T-SQL also "@", "$" and "#"), and not
/// a reserved word of the dialect.
bool isRegularIdentifier(SqlDialect dialect, const QString &name);

/// One identifier as the program writes it where names went out as they
/// stand (filters): a regular name unchanged, any other one delimited.
QString sqlIdentifier(SqlDialect dialect, const QString &name);

/// A table name as the program writes it in its loads: unchanged when it
/// already reads as a name (regular or delimited parts joined by ".", as in
/// "dbo.Item" or "UFSystem..UA_Account"), else delimited as one identifier
/// (a table named "Order Details").
QString sqlTableName(SqlDialect dialect, const QString &name);

/// A date the filter dialog stored as "yyyy-MM-dd", as the text of a date
/// literal for the dialect: "yyyyMMdd" for T-SQL, which reads that form as
/// the same day under every SET LANGUAGE and SET DATEFORMAT (the dashed
/// form is read year-day-month under dmy for datetime); unchanged for the
/// others and for any other text.
QString sqlDateText(SqlDialect dialect, const QString &isoDate);

} // namespace nv
