/*
 * Builds a small installation in a temporary folder for the table view tests and plays the user in
 * the dialogs. SetUp writes the SQLite files through short-lived handles and only then opens the
 * session, whose connections work on the same files. Views made on that session have to be gone
 * before TearDown resets it. The picker, filter and script helpers each install a handler in the
 * one slot seam.onDialog, so a later call replaces an earlier one, and the handler has to be in
 * place before the dialog opens. The PostgreSQL fixture reuses this setup and swaps only the
 * account-set connection.
 */
#include "tableview/TableViewFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "dictionary/TablePicker.h"
#include "filter/FilterDialog.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "session/Session.h"
#include "support/TestEnv.h"
#include "tableview/ScriptWindow.h"
#include "tableview/TableView.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace nv::test {

namespace {

/// A plain SQLite handle for setup and checks, apart from the program's connections.
class Handle {
public:
    explicit Handle(const QString &path)
    {
        // Qt keeps connections by name, and adding a name twice replaces the first connection, so
        // each handle counts up to a name of its own.
        static std::atomic<int> counter{0};
        m_name = QStringLiteral("tableview-setup-%1").arg(++counter);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~Handle()
    {
        // The false keeps Qt from reopening the database just to close it. The temporary object
        // ends with this statement, so it is no longer using the connection when the name is
        // removed.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name); }

private:
    QString m_name;
};

} // namespace

QString TableViewTest::pathOf(const QString &db) const
{
    // For example "dict" gives dict.db and "acc" gives acc.sqlite; openSession names the same
    // folder and base names in its connection strings.
    return dir.filePath(db == QStringLiteral("dict") ? QStringLiteral("dict.db") : db + QStringLiteral(".sqlite"));
}

void TableViewTest::exec(const QString &db, const QString &sql, const QVariantList &values)
{
    // Declared before the query so that it is destroyed after it: the query must have released the
    // connection when the handle removes it.
    Handle h(pathOf(db));
    QSqlQuery q(h.db());
    // A failed ASSERT leaves only this function; the caller runs on unless it checks
    // HasFatalFailure itself.
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    for (const QVariant &v : values)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << " in " << sql.toStdString();
}

QString TableViewTest::scalar(const QString &db, const QString &sql)
{
    Handle h(pathOf(db));
    QSqlQuery q(h.db());
    // The error comes back as text, so a test comparing the result fails with the database's
    // message in its output.
    if (!q.exec(sql))
        return QStringLiteral("error: ") + q.lastError().text();
    if (!q.next())
        return QStringLiteral("<none>");
    // A Null stays distinct from an empty string, which is returned as it is.
    return q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString();
}

void TableViewTest::addField(const QString &table, const QString &field, const QString &caption, const QString &type,
                             int seq, const QString &fieldTable)
{
    // A table name cannot be a bound value, so it is put into the text; the five cell values are
    // bound and need no quoting.
    exec(QStringLiteral("dict"),
         QStringLiteral("insert into [%1] ([表名], [字段名], [字段中文名], [类型], [序号]) values (?, ?, ?, ?, ?)")
             .arg(fieldTable),
         {table, field, caption, type, seq});
}

void TableViewTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    const QString acc = QStringLiteral("acc");
    exec(acc, "create table Accinformation (cSysID varchar(2), cID varchar(10) primary key, cName nvarchar(40), "
              "cValue nvarchar(40))");
    exec(acc, "insert into Accinformation values ('GL', 'A01', '本币名称', '人民币'), "
              "('GL', 'A02', '单位名称', '诺凡'), ('AR', 'A03', '启用日期', '2024-01-01')");
    exec(acc, "create table Item (id int primary key, cName nvarchar(40), iQty int, cMemo nvarchar(40))");
    exec(acc, "insert into Item values (1, '螺丝', 10, 'a'), (2, '螺母', 20, 'b'), (3, '垫片', 30, 'c')");
    exec(acc, "create table Area (cCode varchar(10) primary key, cName nvarchar(40))");
    exec(acc, "insert into Area values ('01', '华东'), ('02', '华北')");
    exec(acc, "create table Plain (a int, b text)");
    exec(acc, "insert into Plain values (7, 'x')");
    exec(acc, "create table Empty (id int primary key, cText text)");
    exec(QStringLiteral("UFSystem"),
         "create table UA_User (cUser_Id varchar(10) primary key, cUser_Name nvarchar(20))");
    exec(QStringLiteral("UFSystem"), "insert into UA_User values ('demo', '演示')");

    const QString d = QStringLiteral("dict");
    exec(d, "create table [数据库表文档] ([表名] text, [表中文名] text, [数据库] text, [类型] integer, [备注] text)");
    exec(d, "create table [数据表分类] ([ID] integer, [Type] text)");
    // Both field tables get the same layout, but the entries below go to the first, the default of
    // addField; the second stays empty until a test fills it.
    for (const char *t : {"数据库字段文档", "数据库表字段文档"})
        exec(d, QStringLiteral("create table [%1] ([表名] text, [字段名] text, [字段中文名] text, [类型] text, "
                               "[序号] integer)")
                    .arg(QString::fromUtf8(t)));
    exec(d, "insert into [数据表分类] values (1, '系统'), (2, '基础')");
    exec(d, "insert into [数据库表文档] values ('Accinformation', '账套参数', 'ufdata', 1, ''), "
            "('Item', '存货', 'ufdata', 2, ''), ('Area', '地区', '', 2, ''), ('Plain', '无字典', '', null, ''), "
            "('Empty', '空表', '', null, ''), ('UA_User', '操作员', 'UFSystem', 1, '')");
    addField("Accinformation", "cSysID", "系统", "varchar", 1);
    addField("Accinformation", "cID", "编号", "varchar", 2);
    addField("Accinformation", "cName", "项目名称", "nvarchar", 3);
    addField("Accinformation", "cValue", "取值", "nvarchar", 4);
    // Item has four columns but two entries, so iQty and cMemo stand for columns the dictionary
    // does not know.
    addField("Item", "id", "存货编号", "int", 1);
    addField("Item", "cName", "存货名称", "nvarchar", 2);
    addField("Area", "cCode", "地区编码", "varchar", 1);
    addField("Area", "cName", "地区名称", "nvarchar", 2);
    // The opposite case: cMemo and dDate are in the dictionary although the table Area was created
    // without them.
    addField("Area", "cMemo", "备注", "nvarchar", 3);
    addField("Area", "dDate", "日期", "datetime", 4);
    addField("Empty", "id", "编号", "int", 1);
    addField("Empty", "cText", "内容", "text", 2);
    addField("UA_User", "cUser_Id", "操作员编号", "varchar", 1);
    addField("UA_User", "cUser_Name", "操作员姓名", "nvarchar", 2);

    session = openSession();
}

std::unique_ptr<Session> TableViewTest::openSession() const
{
    auto s = std::make_unique<Session>();
    s->productName = QStringLiteral("T3");
    // Without a profile for the product name, the session keeps its default one.
    if (const auto profile = productProfile(s->productName))
        s->profile = *profile;
    s->notice.intro = QStringLiteral("诺凡软件工作室：维护服务");
    s->notice.webAddress = QStringLiteral("http://www.norvane.example");
    s->dictionary = std::make_unique<Connection>();
    s->dictionary->open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='%1';Persist Security Info=False;"
                                       "Jet OLEDB:DataBase Password=''")
                            .arg(pathOf(QStringLiteral("dict"))));
    s->accountSet = std::make_unique<Connection>();
    s->accountSet->open(QStringLiteral("Provider=SQLOLEDB;Server=%1;Database=acc;Uid=sa;Pwd=x;").arg(dir.path()));
    s->catalog = std::make_unique<Connection>();
    s->catalog->open(QStringLiteral("Provider=SQLOLEDB;Server=%1;Database=UFSystem;Uid=sa;Pwd=x;").arg(dir.path()));
    return s;
}

void TableViewTest::TearDown()
{
    // The session is declared before dir and would otherwise be destroyed after it, leaving
    // connections open on files while their folder is being deleted.
    session.reset();
}

std::unique_ptr<TableView> TableViewTest::makeView()
{
    return std::make_unique<TableView>(*session);
}

void TableViewTest::runScript(TableView &view, const QString &script)
{
    scriptAnswers(script);
    view.openScriptWindow();
}

void PostgresTableTest::SetUp()
{
    // The skip returns before anything is set up, yet TearDown still runs, with a null session and
    // an empty table name.
    if (postgresOdbcString().isEmpty())
        GTEST_SKIP() << "NORVANE_PG_PORT is not set: no PostgreSQL test server";
    TableViewTest::SetUp();
    // A fatal failure in the base SetUp does not stop this function by itself, and the session may
    // then be null.
    if (HasFatalFailure())
        return;
    session->accountSet = std::make_unique<Connection>();
    session->accountSet->open(postgresOdbcString());
    // With prefix "nv_edit", test "SavesRow" and process 4711 this gives nv_edit_savesrow_4711.
    // PostgreSQL folds unquoted names to lower case, so the test name is lowered to match the
    // dictionary entry; the process id keeps parallel runs apart.
    table = QStringLiteral("%1_%2_%3")
                .arg(m_prefix,
                     QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower())
                .arg(QCoreApplication::applicationPid());
    session->accountSet->execute("create table " + table + " (id int primary key, cname varchar(40), iqty int)");
    session->accountSet->execute("insert into " + table + " values " + m_rows);
    addField(table, "id", "编号", "int", 1);
    addField(table, "cname", "名称", "varchar", 2);
    addField(table, "iqty", "数量", "int", 3);
}

void PostgresTableTest::TearDown()
{
    // The program's connections go first (a test may have ended their
    // session); the table is dropped on a connection of its own.
    TableViewTest::TearDown();
    if (table.isEmpty())
        return;
    // A DbError while dropping is swallowed, so cleanup does not fail a test that has already
    // given its result.
    try {
        Connection admin;
        admin.open(postgresOdbcString());
        admin.execute("drop table if exists " + table);
    } catch (const DbError &) {
    }
}

void TableViewTest::pickerAnswers(const QString &table)
{
    // The name is captured by value because the handler runs after this function has returned.
    seam.onDialog = [table](QDialog &d) {
        auto *picker = dynamic_cast<TablePicker *>(&d);
        EXPECT_NE(picker, nullptr);
        if (!picker || table.isEmpty())
            return int(QDialog::Rejected);
        FlexGrid &g = picker->grid();
        // There is no early exit, so the last matching row wins; without a match the picker's
        // current row stays as it was.
        for (int r = g.fixedRows(); r < g.rows(); ++r)
            if (g.textMatrix(r, 0) == table)
                g.setRow(r);
        picker->chooseTable();
        return d.result();
    };
}

void TableViewTest::filterAnswers(TableView *view, const std::optional<QString> &condition)
{
    seam.onDialog = [this, view, condition](QDialog &d) {
        lastFilter = dynamic_cast<FilterDialog *>(&d);
        EXPECT_FALSE(lastFilter.isNull());
        EXPECT_EQ(lastFilter ? lastFilter->viewGrid() : nullptr, &view->viewGrid());
        // The condition is set on the view directly, not entered in the dialog. An empty string
        // therefore clears it, while nullopt leaves it alone.
        if (condition)
            view->setCondition(*condition);
        return int(QDialog::Accepted);
    };
}

void TableViewTest::scriptAnswers(const QString &script)
{
    seam.onDialog = [this, script](QDialog &d) {
        auto *w = dynamic_cast<ScriptWindow *>(&d);
        EXPECT_NE(w, nullptr);
        if (!w)
            return int(QDialog::Rejected);
        prefilled = w->scriptText();
        if (script.isEmpty()) {
            w->leave();
        } else {
            w->setScriptText(script);
            // Messages from before the run are left out of the scan below.
            const size_t before = seam.messages.size();
            w->run();
            // The index moves on only when nothing is erased. With before = 1 and the messages
            // old, question, result, erasing index 1 brings the result to index 1, where it is
            // checked next.
            for (size_t i = before; i < seam.messages.size();) {
                const ui::Message &m = seam.messages[i];
                if (m.buttons == ui::Buttons::YesNo && m.text.contains(QStringLiteral("没有 WHERE 条件"))) {
                    // Copied before the erase, which invalidates the reference m.
                    unguardedQuestions.push_back(m);
                    seam.messages.erase(seam.messages.begin() + qsizetype(i));
                    // Anchors are kept in step with messages, so both lose the same index.
                    seam.anchors.erase(seam.anchors.begin() + qsizetype(i));
                } else {
                    ++i;
                }
            }
        }
        return d.result();
    };
}

int editRow(EditGrid &grid, const QString &first)
{
    // Rows count from 0 here, without the three heading rows of the view grid; the first match
    // wins.
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        if (grid.model()->index(r, 0).data().toString() == first)
            return r;
    return -1;
}

} // namespace nv::test
