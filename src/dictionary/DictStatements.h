#pragma once

#include "db/DbError.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

namespace nv {

class Connection;
class ResultSet;

namespace dict {

// Every statement the program runs on the dictionary (a SQLite file, or an
// Access file served read-only from an in-memory copy). Values go in as bound
// parameters; where a statement must be opened as a ResultSet (which takes
// SQL text only) they are literals with single quotes doubled.

/// Names of the dictionary's tables and of the picker's special categories.
inline const QString CategoryTable = QStringLiteral("数据表分类");
inline const QString AllCategories = QStringLiteral("全部");
inline const QString OtherCategory = QStringLiteral("其它");

/// The dictionary connection when it is open.
/// \throws DbError when there is none or it is closed
Connection &openDictionary(Connection *conn);

/// Throws DbError with the connection's read-only reason when it cannot be written.
void requireWritable(const Connection &conn);

/// A text as the content of a quoted SQL literal: single quotes doubled.
QString QuoteLiteral(const QString &text);

/// 1. Category names, in ascending ID order.
/// \throws DbError
QStringList categoryNames(Connection &conn);

/// Which rows the table list shows.
enum class TableListKind { All, Category, Uncategorised };

struct TableListQuery {
    TableListKind kind = TableListKind::All;
    QString category;     // the category's Type, for TableListKind::Category
    int filterColumn = 0; // 0 表名, 1 表中文名, 2 数据库
    QString filterText;   // empty: no filter; % and _ are wildcards
};

/// The query for a picker's category item: 全部, 其它 or a category's name.
TableListQuery tableListFor(const QString &categoryItem, int filterColumn, const QString &filterText);
/// The SQL of statement 2 (表名, 表中文名, 数据库 ordered by 表名).
QString tableListSql(const TableListQuery &q);
/// 2. Table list, static cursor, optimistic lock.
/// \throws DbError
std::shared_ptr<ResultSet> openTableList(Connection &conn, const TableListQuery &q);

/// 3. Category grid: every column of 数据表分类 in ascending ID order.
/// \throws DbError
std::shared_ptr<ResultSet> openCategoryGrid(Connection &conn);

struct CategoryRow {
    double id = 0;
    QString type;
    int gridRow = 0; // the editor's grid row it comes from (0: none), for messages
};

/// 4. Category save: empties 数据表分类 and inserts the rows, in one
/// transaction; on any failure the table is left as it was.
/// \throws DbError; for a row the table refuses, naming the row and why
void saveCategories(Connection &conn, const std::vector<CategoryRow> &rows);

/// 5. Table properties save: sets 表中文名 and 类型 (a Null QVariant for no
/// category) of the first row of 数据库表文档 whose 表名 is engName (in any ASCII case).
/// Returns false when no row has that name (nothing is written).
/// \throws DbError
bool saveTableProperties(Connection &conn, const QString &engName, const QString &chiName, const QVariant &typeId);

/// The value of a column in the first row selected from a dictionary table
/// where the condition holds; the condition's ? placeholders take values in
/// order. A Null QVariant when no row is selected or anything fails.
QVariant lookupFieldValue(Connection &conn, const QString &column, const QString &table, const QString &condition,
                          const QVariantList &values = {});

/// 6. Category ID lookup: the ID of the first category with that name, or Null.
QVariant categoryIdByName(Connection &conn, const QString &type);

/// The SQL of statements 7 and 8. Table and field names match without regard
/// to ASCII case, as Jet and SQL Server compare them; "collate nocase" (rather
/// than a function of the column) lets an index of that collation serve.
QString tableFieldsSql(const QString &fieldTable, const QString &tableName);
QString columnCaptionsSql(const QString &fieldTable, const QString &columnName);

/// 7. Columns of a table from the product's field table, ordered by 序号.
/// \throws DbError
std::shared_ptr<ResultSet> openTableFields(Connection &conn, const QString &fieldTable, const QString &tableName);

/// 8. Captions of a result column: rows of the field table whose 字段名 is
/// the column name, ordered by 序号.
/// \throws DbError
std::shared_ptr<ResultSet> openColumnCaptions(Connection &conn, const QString &fieldTable, const QString &columnName);

/// One field of the product's field table, with its table's entry.
struct FieldEntry {
    QString table;        // 表名 of the field table
    QString tableChinese; // the table's 表中文名 (empty when 数据库表文档 lacks it)
    QString database;     // the table's 数据库
    QString field;        // 字段名
    QString caption;      // 字段中文名
};

/// The SQL that reads every field of the field table with its table's entry,
/// in 表名 and 序号 order.
QString allFieldsSql(const QString &fieldTable);

/// Every field of the dictionary, read once, searched in memory by a piece
/// of its name or caption (case-insensitive, no wildcards). A search that
/// narrows the one before it (its text goes on from the earlier text) looks
/// only among the earlier hits, so typing stays quick on a dictionary of
/// hundreds of thousands of fields.
class FieldIndex {
public:
    FieldIndex() = default;
    explicit FieldIndex(std::vector<FieldEntry> entries);
    /// \throws DbError
    static FieldIndex load(Connection &conn, const QString &fieldTable);

    const std::vector<FieldEntry> &entries() const { return m_entries; }
    /// Indices of the entries whose field name or caption holds text, in
    /// entry order; all entries for an empty text.
    std::vector<int> search(const QString &text) const;

private:
    std::vector<FieldEntry> m_entries;
    std::vector<QString> m_folded; // field name and caption, case-folded, joined by a line break
    mutable QString m_lastText;
    mutable std::vector<int> m_lastHits;
    mutable bool m_haveLast = false;
};

} // namespace dict
} // namespace nv
