/*
 * Builds a throwaway dictionary database for the tests and reaches it over two separate handles: a
 * named Qt SQLite handle that creates the tables, inserts rows and reads results back, and the
 * Connection given to the code under test, opened on the same file. The tables are made before the
 * Connection is opened, and the destructor lets the Connection go before the SQLite handle. Checks
 * made through the first handle see only what the second has committed.
 */
#include "dictionary/DictFixture.h"

#include "db/Connection.h"

#include <QComboBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <gtest/gtest.h>

namespace nv::test {

QStringList comboItems(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

DictFixture::DictFixture()
{
    // Qt registers connections by name for the whole process, so every fixture takes a fresh
    // number; two fixtures alive at once would otherwise replace each other's handle.
    static std::atomic<int> counter{0};
    m_path = m_dir.filePath(QStringLiteral("dict.db"));
    m_qtName = QStringLiteral("dict-fixture-%1").arg(++counter);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_qtName);
        db.setDatabaseName(m_path);
        db.open();
    }
    exec(QStringLiteral("create table [数据库表文档] ([表名] text, [表中文名] text, [数据库] text, [类型] integer, "
                        "[备注] text)"));
    // [ID] is a plain integer column and not a key, so a Null, repeated or fractional ID such as
    // 4.5 is accepted.
    exec(QStringLiteral("create table [数据表分类] ([ID] integer, [Type] text, [说明] text)"));
    for (const char *t : {"数据库字段文档", "数据库表字段文档"})
        exec(QStringLiteral("create table [%1] ([表名] text, [字段名] text, [字段中文名] text, [类型] text, "
                            "[序号] integer)")
                 .arg(QString::fromUtf8(t)));
    open();
}

DictFixture::~DictFixture()
{
    m_conn.reset();
    // The temporary handle dies with this statement, so no copy is in use when the name is
    // removed; false keeps the lookup from opening the file again.
    QSqlDatabase::database(m_qtName, false).close();
    QSqlDatabase::removeDatabase(m_qtName);
}

void DictFixture::open()
{
    // A second call replaces the Connection, so a pointer taken from connection() before it is no
    // longer valid.
    m_conn = std::make_unique<Connection>();
    m_conn->open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='%1';Persist Security Info=False;"
                                "Jet OLEDB:DataBase Password=''")
                     .arg(m_path));
}

void DictFixture::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(QSqlDatabase::database(m_qtName));
    // ASSERT_TRUE leaves only this function: the calling test goes on, with the failure recorded.
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    for (const QVariant &v : values)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << " in " << sql.toStdString();
}

QString DictFixture::column(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(m_qtName));
    // A failing query comes back as text, so the caller's comparison fails and prints the reason.
    if (!q.exec(sql))
        return QStringLiteral("error: ") + q.lastError().text();
    QStringList out;
    while (q.next())
        out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
    return out.join(u'|');
}

void DictFixture::addCategory(const QVariant &id, const QString &type)
{
    exec(QStringLiteral("insert into [数据表分类] ([ID], [Type], [说明]) values (?, ?, 'x')"), {id, type});
}

void DictFixture::addTable(const QString &name, const QString &chinese, const QString &database, const QVariant &type)
{
    exec(QStringLiteral(
             "insert into [数据库表文档] ([表名], [表中文名], [数据库], [类型], [备注]) values (?, ?, ?, ?, 'r')"),
         {name, chinese, database, type});
}

void DictFixture::addPickerRows()
{
    addCategory(1, QStringLiteral("凭证"));
    addCategory(2, QStringLiteral("科目"));
    addCategory(3, QStringLiteral("空类"));
    addTable(QStringLiteral("GL_accvouch"), QStringLiteral("凭证主表"), QString(), 1);
    addTable(QStringLiteral("GL_accsum"), QStringLiteral("科目总账"), QString(), 2);
    addTable(QStringLiteral("Accinformation"), QStringLiteral("账套参数"), QStringLiteral("UFSystem"), QVariant());
}

} // namespace nv::test
