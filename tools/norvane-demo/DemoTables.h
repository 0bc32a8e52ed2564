#pragma once

#include "SqliteWriter.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace nv::demo {

struct ColumnDef {
    QString name;
    QString type;   // SQL Server type name, as the dictionary records it
    int length = 0; // text length or decimal precision; 0: none
    int scale = 0;
    QString caption; // Chinese caption
    bool primaryKey = false;
    /// Declared type for the table: the type name with its length.
    QString declaration() const;
};

/// A table of a demo database: its columns, its dictionary entry and its rows.
struct TableDef {
    QString name;
    QString chineseName;
    QString database;            // the dictionary's 数据库 value
    std::optional<int> category; // the dictionary's 类型 (a category ID, or one that no category has)
    std::vector<ColumnDef> columns;
    qint64 rows = 0;
    std::function<Row(qint64)> rowAt;
};

/// The product lines of the demo.
enum class Line { Uft, Smt, Smt10 };

/// The categories of the demo dictionaries (ID, Type); the last one has no tables.
std::vector<std::pair<int, QString>> demoCategories();

/// Tables of an account-set database of a product line. bigRows: rows of
/// the line's voucher table; seed varies the data between account sets.
std::vector<TableDef> accountTables(Line line, const QString &company, int year, qint64 bigRows, quint32 seed);

/// Catalog tables (UFSystem for the Uft line, master, uf_ndj_sys).
std::vector<TableDef> ufSystemTables();
std::vector<TableDef> masterTables();
std::vector<TableDef> ndjSysTables();

/// The demo's account sets of the Uft line: id, name, years (9999 included).
struct UfAccount {
    QString id;
    QString name;
    std::vector<int> years;
};
std::vector<UfAccount> ufAccounts();

/// Sub_List rows of master: database name, shop name, flgVer.
struct SubListEntry {
    QString database;
    QString name;
    int flgVer;
};
std::vector<SubListEntry> subListEntries();

/// Account sets of 商贸通10.0: id, name, whether listed in UA_Accounts (else UA_Account).
struct NdjAccount {
    QString id;
    QString name;
    bool inAccounts;
};
std::vector<NdjAccount> ndjAccounts();

} // namespace nv::demo
