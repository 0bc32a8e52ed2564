// dictshot picker|fields|types|types-edit|edit [seconds]: opens one dictionary dialog on a
// sample dictionary in a temporary folder and quits after the given time
// (default 5 s), so that a screenshot can be taken meanwhile. fields: the
// picker, made larger, searching the fields for 金额.
#include "db/Connection.h"
#include "dictionary/CategoryEditor.h"
#include "dictionary/TablePicker.h"
#include "dictionary/TablePropertiesEditor.h"
#include "grid/FlexGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// Writes the sample dictionary with Qt's own SQLite driver. It stops at the first statement that
// fails and gives false, so the order matters: each table is created before rows go into it.
bool buildSample(const QString &path)
{
    // A connection name of its own leaves Qt's default connection alone.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sample"));
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    const char *statements[] = {
        "create table [数据库表文档] ([表名] text, [表中文名] text, [数据库] text, [类型] integer)",
        "create table [数据表分类] ([ID] integer, [Type] text)",
        "insert into [数据表分类] values (1, '总账'), (2, '应收应付'), (3, '基础档案'), (4, '系统')",
        "insert into [数据库表文档] values ('GL_accvouch', '凭证及明细账', '', 1), ('GL_accsum', '科目总账', '', 1),"
        " ('GL_mccontrol', '科目并发控制表', '', 1), ('Ap_CloseBill', '收付款结算表', '', 2),"
        " ('Ap_Vouch', '应收应付单据主表', '', 2), ('code', '会计科目', '', 3), ('customer', '客户档案', '', 3),"
        " ('vendor', '供应商档案', '', 3), ('Accinformation', '账套参数表', 'UFSystem', 4),"
        " ('UA_Account', '账套信息', 'UFSystem', 4), ('UA_User', '操作员', 'Ufsys', 4), ('tmp_log', '临时日志', '', "
        "null)",
        "create table [数据库字段文档] ([表名] text, [字段名] text, [字段中文名] text, [类型] text, [序号] integer)",
        "insert into [数据库字段文档] values ('GL_accvouch', 'ino_id', '凭证编号', 'smallint', 1),"
        " ('GL_accvouch', 'md', '借方金额', 'money', 2), ('GL_accvouch', 'mc', '贷方金额', 'money', 3),"
        " ('GL_accvouch', 'md_f', '外币借方金额', 'money', 4), ('GL_accvouch', 'cdigest', '摘要', 'nvarchar', 5),"
        " ('GL_accsum', 'ccode', '科目编码', 'varchar', 1), ('GL_accsum', 'md', '借方金额', 'money', 2),"
        " ('GL_accsum', 'mc', '贷方金额', 'money', 3), ('GL_accsum', 'mb', '期初余额', 'money', 4),"
        " ('Ap_CloseBill', 'iAmount', '本币金额', 'money', 1), ('Ap_Vouch', 'iAmount_f', '原币金额', 'money', 1),"
        " ('customer', 'cCusCode', '客户编码', 'varchar', 1)",
    };
    // The QSQLITE driver runs one statement per exec, hence a list instead of one long script. The
    // literals are narrow strings, so fromUtf8 is needed to keep the Chinese names whole.
    for (const char *s : statements) {
        if (!q.exec(QString::fromUtf8(s)))
            return false;
    }
    return true;
}

} // namespace

// Builds the sample file, opens it through nv::Connection and shows one dialog over it. A first
// argument that matches no branch gives the plain picker, the same as none at all.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("picker");
    // toInt gives 0 for text that is no number; the timer below then fires as soon as the event
    // loop runs and the dialog is gone almost at once.
    const int seconds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    // The folder is deleted with its contents when dir goes out of scope, after the dialog and the
    // connection have been let go at the end of main.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dict.db"));
    if (!buildSample(path)) {
        std::fprintf(stderr, "dictshot: cannot build the sample dictionary\n");
        return 1;
    }
    auto dictionary = std::make_unique<nv::Connection>();
    // The string has the form of a Jet connection although the file behind it is the SQLite one
    // just written; only the path is filled in.
    dictionary->open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='%1';Persist Security Info=False;"
                                    "Jet OLEDB:DataBase Password=''")
                         .arg(path));

    std::unique_ptr<QDialog> dialog;
    // The prefix test takes both types and types-edit; the inner test then adds the open cell
    // editor for the second.
    if (which.startsWith(QLatin1String("types"))) {
        auto editor = std::make_unique<nv::CategoryEditor>(dictionary.get());
        if (which == QLatin1String("types-edit")) {
            // The cell editor open over the second category's name.
            nv::CategoryEditor *e = editor.get();
            // The delay lets the dialog come up first, as it is shown only further down. The
            // lambda holds the plain pointer because the unique_ptr is moved into dialog below;
            // the object itself stays where it is. With e as the context, the call is dropped if
            // the editor is destroyed before the 300 ms are over.
            QTimer::singleShot(300, e, [e] {
                e->grid().setRow(2);
                e->grid().setCol(1);
                e->gridDoubleClicked();
            });
        }
        dialog = std::move(editor);
    } else if (which == QLatin1String("edit")) {
        auto editor = std::make_unique<nv::TablePropertiesEditor>(
            dictionary.get(), nv::TablePropertiesEditor::Table{QStringLiteral("GL_accvouch"),
                                                               QStringLiteral("凭证及明细账"), QStringLiteral("总账")});
        dialog = std::move(editor);
    } else if (which == QLatin1String("fields")) {
        auto picker = std::make_unique<nv::TablePicker>(dictionary.get(), nullptr, QStringLiteral("数据库字段文档"));
        picker->resize(picker->size() + QSize(160, 60));
        // Field search is chosen before the text goes in, so the text arrives with the right kind
        // of search set. Seven of the twelve sample fields have 金额 in their Chinese name, spread
        // over four tables.
        picker->findChild<QComboBox *>(QStringLiteral("cboFilter"))->setCurrentIndex(nv::TablePicker::FieldSearch);
        picker->findChild<QLineEdit *>(QStringLiteral("txtFilter"))->setText(QStringLiteral("金额"));
        dialog = std::move(picker);
    } else {
        dialog = std::make_unique<nv::TablePicker>(dictionary.get());
    }
    dialog->show();
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    const int rc = app.exec();
    // The dialog was given a bare pointer to the connection, so it has to go first.
    dialog.reset();
    dictionary.reset();
    return rc;
}
