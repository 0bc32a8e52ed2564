#pragma once

#include "db/SqlNames.h"

#include <QString>
#include <vector>

namespace nv::odbc {

/// A table as a statement names it: database (catalog), schema and table,
/// the first two empty when not given. Names are as the server knows them.
struct TableName {
    QString catalog;
    QString schema;
    QString table;
};

/// One column of a table as the catalog describes it.
struct CatalogColumn {
    QString name;            // as the catalog spells it (Babelfish's syscolumns in lower case)
    QString typeName;        // the server's type name ("int", "timestamp", ...)
    QString systemType;      // T-SQL: the system type an alias type stands for (else typeName)
    bool key = false;        // part of the primary key
    bool identity = false;   // T-SQL identity column: the server gives its values
    bool computed = false;   // computed column: no value of its own
    bool rowVersion = false; // T-SQL timestamp (rowversion): changes with every write of the row
};

/// The columns of a table in their order, with its primary key, read in the
/// database the connection is in, every name passed with its exact length:
/// for T-SQL from syscolumns of the object the server finds for the name
/// (SQL Server 2000 onwards: identity, computed and timestamp columns told
/// apart), else through ODBC SQLColumns; the key through SQLPrimaryKeys
/// (sp_pkeys on SQL Server). Empty when the table is not found.
/// \throws DbError when the catalog cannot be read
std::vector<CatalogColumn> tableColumns(void *dbc, const TableName &name, SqlDialect dialect);

/// The table's catalog name from the parts of a statement's table name
/// (delimiters removed; quoted tells which parts were delimited): undelimited
/// parts folded the way the driver says the server stores them
/// (SQL_IDENTIFIER_CASE). False for more than three parts.
bool tableNameFromParts(void *dbc, const QStringList &parts, const QList<bool> &quoted, TableName &out);

} // namespace nv::odbc
