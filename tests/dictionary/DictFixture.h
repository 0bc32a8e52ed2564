#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

class QComboBox;

namespace nv::test {

/// The item texts of a drop-down list, in order.
QStringList comboItems(const QComboBox *combo);

/// A dictionary file in a temporary folder with the four tables of the
/// dictionary (数据库表文档, 数据表分类, 数据库字段文档, 数据库表字段文档),
/// and a dictionary connection opened on it through the dictionary
/// connection string. Destroying it closes the connection.
class DictFixture {
public:
    DictFixture();
    ~DictFixture();

    QString path() const { return m_path; }
    Connection &conn() { return *m_conn; }
    /// The dictionary connection the windows under test are given.
    Connection *connection() { return m_conn.get(); }

    /// Runs SQL on a separate plain SQLite handle (setup and checks).
    void exec(const QString &sql, const QVariantList &values = {});
    /// First column of the rows of a query, as text joined with "|" (Null as "<null>").
    QString column(const QString &sql);

    void addCategory(const QVariant &id, const QString &type);
    void addTable(const QString &name, const QString &chinese, const QString &database, const QVariant &type);
    /// The rows the picker's tests start from: categories 1 凭证, 2 科目 and
    /// 3 空类 (no table); GL_accvouch (凭证), GL_accsum (科目) and the
    /// uncategorised Accinformation (UFSystem).
    void addPickerRows();

    /// Opens the dictionary connection on the file (again).
    void open();

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_qtName;
    std::unique_ptr<Connection> m_conn;
};

} // namespace nv::test
