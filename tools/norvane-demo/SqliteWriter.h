#pragma once

#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace nv::demo {

/// One cell of a generated row: Null, a whole number, a real number or text.
using Value = std::variant<std::monostate, qint64, double, QString>;
using Row = std::vector<Value>;

/// A small writer of one new SQLite file: statements, and rows inserted in
/// one transaction through one prepared statement.
class SqliteWriter {
public:
    /// Creates (or truncates) the file. \throws std::runtime_error
    explicit SqliteWriter(const QString &file);
    ~SqliteWriter();
    SqliteWriter(const SqliteWriter &) = delete;
    SqliteWriter &operator=(const SqliteWriter &) = delete;

    /// \throws std::runtime_error
    void exec(const QString &sql);
    /// Inserts rows into table (columns in the given order). \throws std::runtime_error
    template <class RowSource>
    void insert(const QString &table, const QStringList &columns, qint64 count, RowSource &&rowAt)
    {
        beginInsert(table, columns);
        for (qint64 i = 0; i < count; ++i)
            insertRow(rowAt(i));
        endInsert();
    }

private:
    void beginInsert(const QString &table, const QStringList &columns);
    void insertRow(const Row &row);
    void endInsert();
    [[noreturn]] void fail(const QString &what);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
};

/// A name quoted for SQLite.
QString quoteName(const QString &name);

} // namespace nv::demo
