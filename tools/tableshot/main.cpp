// Shows the table view maximised in a main window, on an account set and a
// dictionary made in a temporary folder. The first argument picks what it
// shows: both (the default), chinese, english, hidden (a column hidden by
// the column dialog), edit (edit mode), script (after a script), setting (the
// column dialog open), scriptwindow (the script window open), journal (the
// 修改记录 window after a few edits and a script), find (the find bar over
// the view grid), editfind (edit mode headed by the captions, a Null set, the
// find bar), amounts (decimals with their scale, right-aligned, a value cut
// short with its tooltip), fit (the same after a double-click on a column's
// right border), completion (the script editor's list of fields with their
// captions for a caption typed in Chinese), history (the script window, made
// larger, with its history open), nowhere (the question before a DELETE
// without WHERE), scripterror (a line an error names, marked), results (a
// script of three result sets, the second chosen in 结果), quickfilter (a
// filter from a cell's menu, the condition in words under the top strip, the
// menu of another cell open).
#include "db/Connection.h"
#include "grid/CheckList.h"
#include "grid/EditGrid.h"
#include "grid/FindBar.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "journal/Journal.h"
#include "session/Session.h"
#include "settings/Settings.h"
#include "tableview/Captions.h"
#include "tableview/ColumnDialog.h"
#include "tableview/JournalWindow.h"
#include "tableview/ScriptWindow.h"
#include "tableview/ScriptWindowText.h"
#include "tableview/TableView.h"
#include "ui/UiSeam.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <cstdio>

namespace {

// Runs one statement and, if it fails, prints its SQL to stderr. The callers below ignore the
// result, so a failed statement leaves a gap in the sample data and the rest still runs.
bool run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(sql));
    return false;
}

// Writes the account set as a SQLite file through a named connection of its own. The handle is
// local, so it is gone by the time main removes that connection name.
void makeAccountSet(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shot-acc"));
    db.setDatabaseName(path);
    db.open();
    run(db, "create table Accinformation (cSysID varchar(2), cID varchar(10) primary key, cName nvarchar(40), "
            "cCaption nvarchar(40), cValue nvarchar(60), cType varchar(10))");
    const char *rows[][5] = {
        {"AA", "cUnitName", "单位名称", "诺凡贸易有限公司", "String"},
        {"AA", "cUnitAbbre", "单位简称", "诺凡贸易", "String"},
        {"AA", "dStartDate", "启用日期", "2024-01-01", "Date"},
        {"GL", "bAccBook", "是否记账", "True", "Boolean"},
        {"GL", "cCurrency", "本位币", "人民币", "String"},
        {"GL", "iDecimal", "金额小数位", "2", "Integer"},
        {"GL", "bCheckCash", "出纳签字", "False", "Boolean"},
        {"AR", "cArCode", "应收科目", "1122", "String"},
        {"AP", "cApCode", "应付科目", "2202", "String"},
        {"IA", "cCostMethod", "计价方式", "全月平均", "String"},
        {"SA", "bSaleCredit", "信用控制", "True", "Boolean"},
        {"ST", "iStockDec", "数量小数位", "2", "Integer"},
    };
    int n = 0;
    // Three passes over the 12 rows give 36. cID is the primary key, so later passes add a number
    // to it: cUnitName, cUnitName1, cUnitName2. The caption gets the same number in brackets.
    for (int copy = 0; copy < 3; ++copy)
        for (const auto &r : rows) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("insert into Accinformation values (?, ?, ?, ?, ?, ?)"));
            q.addBindValue(QString::fromUtf8(r[0]));
            q.addBindValue(QString::fromUtf8(r[1]) + (copy ? QString::number(copy) : QString()));
            // r[2] is bound twice, for cName here and for cCaption next, which is how five texts
            // fill six columns.
            q.addBindValue(QString::fromUtf8(r[2]));
            q.addBindValue(QString::fromUtf8(r[2]) + (copy ? QStringLiteral("(%1)").arg(copy) : QString()));
            q.addBindValue(QString::fromUtf8(r[3]));
            q.addBindValue(QString::fromUtf8(r[4]));
            q.exec();
            ++n;
        }
    run(db, "create table Item (id int primary key, cInvCode varchar(20), cInvName nvarchar(40), iQty int)");
    run(db, "insert into Item values (1, 'P001', '螺丝', 120), (2, 'P002', '螺母', 80), (3, 'P003', '垫片', 300)");
    // SQLite does not round or pad to a declared scale, so 29962.4 is stored without a second
    // decimal. The scale is known only from these declarations and from the matching types in the
    // dictionary.
    run(db, "create table Accvouch (iId int primary key, cDigest nvarchar(120), ccode varchar(20), md decimal(18,2), "
            "mc decimal(18,2), nRate numeric(9,4))");
    // The long digests in rows 1 and 6 give a column something to cut short. Row 4 has a rate with
    // four decimals, and its amount is 1000 × 7.0936 = 7093.6.
    run(db, "insert into Accvouch values "
            "(1, '收到上海诺凡贸易有限公司前欠货款（合同 HT-2024-0158，含运费及包装费）', '1002', 29962.4, 0, 1), "
            "(2, '支付办公用品费', '6602', 356, 0, 1), "
            "(3, '结转本月销售成本', '6401', 128000.5, 0, 1), "
            "(4, '收到美元货款', '1002', 7093.6, 0, 7.0936), "
            "(5, '计提本月工资', '2211', 0, 86500, 1), "
            "(6, '预付深圳供应商材料款（第二期，按合同约定比例支付）', '1123', 0, 15000.25, 1)");
    db.close();
}

// Writes the dictionary that gives tables and fields their Chinese captions. The names in its rows
// must match the tables of makeAccountSet, or a caption would belong to nothing.
void makeDictionary(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shot-dict"));
    db.setDatabaseName(path);
    db.open();
    run(db, "create table [数据库表文档] ([表名] text, [表中文名] text, [数据库] text, [类型] integer)");
    run(db, "create table [数据表分类] ([ID] integer, [Type] text)");
    // Both field tables get the same columns, but only 数据库字段文档 is filled below; it is also the
    // name given to the script window.
    for (const char *t : {"数据库字段文档", "数据库表字段文档"})
        run(db, QStringLiteral("create table [%1] ([表名] text, [字段名] text, [字段中文名] text, [类型] text, "
                               "[序号] integer)")
                    .arg(QString::fromUtf8(t)));
    run(db, "insert into [数据表分类] values (1, '系统')");
    run(db, "insert into [数据库表文档] values ('Accinformation', '账套参数', '', 1), ('Item', '存货', '', 1)");
    const char *fields[][4] = {
        {"Accinformation", "cSysID", "系统标识", "varchar"},
        {"Accinformation", "cID", "参数编号", "varchar"},
        {"Accinformation", "cName", "参数名称", "nvarchar"},
        {"Accinformation", "cCaption", "参数说明", "nvarchar"},
        {"Accinformation", "cValue", "参数值", "nvarchar"},
        {"Accinformation", "cType", "数据类型", "varchar"},
        {"Item", "id", "序号", "int"},
        {"Item", "cInvCode", "存货编码", "varchar"},
        {"Item", "cInvName", "存货名称", "nvarchar"},
        {"Item", "iQty", "现存量", "int"},
        {"Accvouch", "iId", "凭证行号", "int"},
        {"Accvouch", "cDigest", "摘要", "nvarchar"},
        {"Accvouch", "ccode", "科目编码", "varchar"},
        {"Accvouch", "md", "借方金额", "decimal(18,2)"},
        {"Accvouch", "mc", "贷方金额", "decimal(18,2)"},
        {"Accvouch", "nRate", "汇率", "numeric(9,4)"},
    };
    // The number runs on across tables instead of starting again: Accinformation has 1 to 6, Item
    // 7 to 10 and Accvouch 11 to 16. Within a table the order still holds.
    int seq = 0;
    for (const auto &f : fields) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into [数据库字段文档] values (?, ?, ?, ?, ?)"));
        for (int i = 0; i < 4; ++i)
            q.addBindValue(QString::fromUtf8(f[i]));
        q.addBindValue(++seq);
        q.exec();
    }
    db.close();
}

} // namespace

// Makes the two files, opens them again through the program's own Connection class, shows the
// table view on them and then drives that view into the chosen scene by calling its methods
// directly. Steps that need a window already on screen are put off with timers, which fire once
// app.exec() runs.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A name that matches no branch below changes nothing, so it shows the same picture as "both".
    const QString scene = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("both");
    // Declared before the session and the window, so it is destroyed after them: the folder is
    // deleted only when the connections to the files in it are gone.
    QTemporaryDir dir;
    makeAccountSet(dir.filePath(QStringLiteral("acc.sqlite")));
    makeDictionary(dir.filePath(QStringLiteral("dict.db")));
    // Qt wants no QSqlDatabase handle left when a connection is removed, which holds here because
    // both helpers have returned.
    QSqlDatabase::removeDatabase(QStringLiteral("shot-acc"));
    QSqlDatabase::removeDatabase(QStringLiteral("shot-dict"));

    using namespace nv;
    Session session;
    session.productName = QStringLiteral("T3");
    session.notice.intro = QStringLiteral("诺凡软件工作室：用友小型企业软件的维护、数据修复与二次开发服务");
    try {
        session.dictionary = std::make_unique<Connection>();
        session.dictionary->open(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='%1';Persist Security Info=False;"
                           "Jet OLEDB:DataBase Password=''")
                .arg(dir.filePath(QStringLiteral("dict.db"))));
        session.accountSet = std::make_unique<Connection>();
        // Server is the temporary folder and Database is acc, the base name of the acc.sqlite file
        // made above.
        session.accountSet->open(
            QStringLiteral("Provider=SQLOLEDB;Server=%1;Database=acc;Uid=sa;Pwd=;").arg(dir.path()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Norvane - T3"));
    auto *area = new QMdiArea(&window);
    window.setCentralWidget(area);
    window.statusBar()->addWidget(new QLabel(QStringLiteral(" 作者:林诺凡 QQ:800012345 QQ群:300067890")));
    window.resize(1380, 860);
    window.move(10, 10);
    window.show();

    auto *view = new TableView(session);
    // The view is made without a parent; the MDI area wraps it in a subwindow and owns it from
    // here on.
    QMdiSubWindow *frame = area->addSubWindow(view);
    frame->showMaximized();

    auto *mode = view->findChild<QComboBox *>(QStringLiteral("cboZYW"));
    // Selects a caption mode by its text and then calls the view's handler by hand, so the change
    // does not hang on a signal. The text must be an entry of the box: findText gives -1
    // otherwise, which clears the choice.
    auto chooseMode = [&](const QString &text) {
        mode->setCurrentIndex(mode->findText(text));
        view->captionModeChosen();
    };
    auto *tableLabel = view->findChild<QLabel *>(QStringLiteral("lblTablename"));
    // No table is picked from a list here, so the label is written by hand and sized to its text
    // before the layout is applied.
    tableLabel->setText(QStringLiteral("Accinformation--账套参数"));
    tableLabel->adjustSize();
    view->applyLayout(); // the row count moves right after the table name
    if (scene == QStringLiteral("chinese")) {
        chooseMode(QStringLiteral("中文"));
    } else if (scene == QStringLiteral("english")) {
        chooseMode(QStringLiteral("英文"));
    } else if (scene == QStringLiteral("hidden")) {
        // The dialog is worked without being shown. confirm() has to come before
        // takeShownColumns(), because the result of that is dereferenced at once and must hold a
        // value.
        ColumnDialog dialog(&view->viewGrid(), view);
        dialog.loadContents();
        dialog.list().setChecked(3, false);
        dialog.confirm();
        showColumns(view->viewGrid(), *dialog.takeShownColumns());
        autoFitColumns(view->viewGrid(), view->viewGridView().font());
        // Comes after the columns are chosen and fitted, so that the edit grid is synced from
        // their final state.
        syncEditGrid(view->viewGrid(), view->editGrid());
        // No real mouse event comes before the handler, so the cell under the mouse is set first.
        view->viewGrid().setMouseCell(0, 2);
        view->viewGridDoubleClicked();
    } else if (scene == QStringLiteral("setting")) {
        // Made on the heap and opened with show(): a local dialog would vanish at the end of this
        // branch, and exec() would hold up main before its own event loop.
        auto *dialog = new ColumnDialog(&view->viewGrid(), view);
        dialog->show();
    } else if (scene == QStringLiteral("scriptwindow")) {
        auto *w = new ScriptWindow(view);
        w->setScriptText(QStringLiteral("select * from Accinformation where 1=1  And (cSysID = 'GL')"));
        w->show();
    } else if (scene == QStringLiteral("completion") || scene == QStringLiteral("history") ||
               scene == QStringLiteral("nowhere") || scene == QStringLiteral("scripterror")) {
        // These four scenes share one window with a connection, a dictionary and three history
        // entries; the plain scriptwindow scene above sets none of them. The larger size applies
        // to all four as well.
        auto *w = new ScriptWindow(view);
        w->setConnection(session.accountSet.get());
        w->setDictionary(session.dictionary.get(), QStringLiteral("数据库字段文档"));
        w->history().add(QStringLiteral("update Accinformation set cValue = '2' where cID = 'iDecimal'"));
        w->history().add(QStringLiteral("select cInvCode, cInvName, iQty from Item where iQty > 100"));
        w->history().add(QStringLiteral("select * from Accvouch where md > 1000 order by md desc"));
        w->resize(w->size() + QSize(120, 80));
        SqlEditor &editor = w->editor();
        if (scene == QStringLiteral("completion")) {
            // The alias a stands for Accvouch, and the characters 金额 occur in two of its captions,
            // 借方金额 and 贷方金额.
            w->setScriptText(QStringLiteral("select a.cDigest, a.ccode\nfrom Accvouch a\nwhere a.金额"));
            w->show();
            // The delay lets the event loop show the window before the list is opened over it. The
            // caret goes to the end first, since the list is wanted for the word typed there. With
            // w as context, the call is dropped if the window is destroyed earlier.
            QTimer::singleShot(300, w, [&editor] {
                editor.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
                editor.showCompletions();
            });
        } else if (scene == QStringLiteral("history")) {
            w->setScriptText(QStringLiteral("select * from Accinformation where 1=1 "));
            w->show();
            // The popup is placed against the box on screen, so it waits until the window is up.
            QTimer::singleShot(300, w, [w] { w->findChild<QComboBox *>(QStringLiteral("cboHistory"))->showPopup(); });
        } else if (scene == QStringLiteral("nowhere")) {
            w->setScriptText(QStringLiteral("-- 清理临时数据\ndelete from Item"));
            w->show();
            // run() is put off because its question would otherwise come up before the event loop
            // has drawn the window behind it.
            QTimer::singleShot(300, w, [w] { w->run(); });
        } else {
            const QString text =
                QStringLiteral("select * from Item\nGO\nupdate Item\n  set iQty = iQty + 1\n  wher id = 3\nGO");
            w->setScriptText(text);
            w->show();
            editor.markErrorLine(scriptErrorLine(QStringLiteral("Incorrect syntax near 'wher'. (Line 3)"), text, 1));
        }
    } else if (scene == QStringLiteral("journal")) {
        // Set before the journal's path is asked for, so that the key file belongs to the
        // temporary folder.
        setKeyFilePath(dir.filePath(QStringLiteral("config/key")));
        // Static because its address is installed globally and the journal window uses it too: it
        // must outlive the widgets, which are destroyed when main returns.
        static Journal journal;
        journal.open(journalFilePath());
        // Must come before the edits below, or there would be no journal in place to record them.
        Journal::install(&journal);
        view->toggleEditMode();
        EditGrid &g = view->editGrid();
        const struct {
            int row, col;
            const char *text;
        } edits[] = {{0, 3, "诺凡贸易（上海）有限公司"}, {5, 4, "4"}, {1, 4, ""}, {6, 4, "True"}};
        for (const auto &e : edits) {
            g.model()->setData(g.model()->index(e.row, e.col), QString::fromUtf8(e.text));
            // Submitting after each change sends it off by itself, before the next one moves to
            // another row.
            g.submitPending();
        }
        // An invalid QVariant carries no value at all, unlike the empty string in the list above.
        g.model()->setData(g.model()->index(2, 4), QVariant());
        g.submitPending();
        view->toggleEditMode();
        auto *w = new JournalWindow(journal, session, QStringLiteral("Accinformation"), view);
        // front() needs at least one entry, so this relies on the edits above having been
        // recorded.
        w->selectEntries({journal.entries().front().id});
        w->show();
    } else if (scene == QStringLiteral("edit")) {
        view->toggleEditMode();
    } else if (scene == QStringLiteral("find") || scene == QStringLiteral("editfind")) {
        if (scene == QStringLiteral("editfind")) {
            view->toggleEditMode();
            EditGrid &g = view->editGrid();
            // The cell is made current first, because setCurrentNull() takes no position and acts
            // on the current one.
            g.setCurrentIndex(g.model()->index(4, 3));
            g.setCurrentNull(); // Ctrl+0
            g.setFocus();
        } else {
            view->viewGridView().setFocus();
        }
        FindBar &bar = view->findBar();
        bar.open();
        // Each text occurs in more than one row, 诺凡 in two company names and 小数位 in two captions,
        // repeated in the copies. The second findNext() therefore has another match to go to.
        bar.textBox()->setText(scene == QStringLiteral("find") ? QStringLiteral("诺凡") : QStringLiteral("小数位"));
        bar.findNext();
        bar.findNext();
    } else if (scene == QStringLiteral("amounts") || scene == QStringLiteral("fit")) {
        tableLabel->setText(QStringLiteral("Accvouch--凭证"));
        tableLabel->adjustSize();
        // Changing the label does not change the table: the name is set here and the rows come
        // only with loadTableData().
        view->setTableName(QStringLiteral("Accvouch"));
        view->loadTableData();
        FlexGridView &grid = view->viewGridView();
        if (scene == QStringLiteral("fit")) {
            // Column 1 is cDigest, which holds the long texts. The method is called directly in
            // place of the double-click.
            grid.fitColumnToContents(1);
        } else {
            // The cell's rectangle is read inside the timer, once the grid has its final layout.
            // The event then does what resting the mouse would, with the point given both in the
            // viewport's coordinates and on the screen.
            QTimer::singleShot(300, view, [&grid] {
                const QPoint at = grid.visualCellRect(3, 1).center();
                QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
                QApplication::sendEvent(grid.viewport(), &help);
            });
        }
    } else if (scene == QStringLiteral("results")) {
        // The note that tells of the other results is answered unseen.
        struct Quiet : ui::Seam {
            // Answers Ok at once without showing anything, so the load below is not held up by a
            // message waiting for a click.
            ui::Answer message(QWidget *, const ui::Message &) override { return ui::Answer::Ok; }
            int execDialog(QDialog &) override { return 0; }
        } quiet;
        // Keeps the former seam so that it can be put back after the load. quiet is destroyed at
        // the end of this branch, and leaving it installed would leave a dangling pointer.
        ui::Seam *before = ui::setSeam(&quiet);
        // GO splits this into two batches. The first yields one result set and the second two,
        // which makes three.
        view->setScript(QStringLiteral("select cInvCode, cInvName, iQty from Item\nGO\n"
                                       "select cInvCode, iQty * 2 as iDouble from Item where iQty > 1; "
                                       "select count(*) as n from Item"));
        view->setMode(TableView::Mode::Script);
        view->loadTableData();
        ui::setSeam(before);
        // Index 1 is the second result set, the one with iDouble. The handler is then called by
        // hand, as with the caption mode.
        view->findChild<QComboBox *>(QStringLiteral("cboResult"))->setCurrentIndex(1);
        view->resultChosen(1);
    } else if (scene == QStringLiteral("quickfilter")) {
        FlexGrid &g = view->viewGrid();
        // fixedRows() skips the heading rows, so + 3 is the fourth data row, the first with GL.
        // There are 4 GL rows in each of 3 copies, 12 of 36, and each has a value, so the next
        // condition removes none of them.
        view->quickFilter(g.fixedRows() + 3, 0, QStringLiteral("等于"));   // 系统 等于 GL
        view->quickFilter(g.fixedRows() + 1, 4, QStringLiteral("不为空")); // 参数值 不为空
        // Waits for the window to be laid out, since the menu is placed at the middle of a cell on
        // the screen.
        QTimer::singleShot(300, view, [view, &g] {
            FlexGridView &grid = view->viewGridView();
            const int row = g.fixedRows() + 2, col = 3;
            g.setRow(row);
            g.setCol(col);
            if (QMenu *menu = view->cellFilterMenu(row, col)) {
                // popup() returns at once, so the menu cannot be deleted after the call; it
                // deletes itself when it closes.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(grid.viewport()->mapToGlobal(grid.visualCellRect(row, col).center()));
                // Highlights the third entry. value(2) gives null if there are fewer, which simply
                // leaves none highlighted.
                menu->setActiveAction(menu->actions().value(2));
            }
        });
    } else if (scene == QStringLiteral("script")) {
        // iDouble is computed and has no dictionary entry, so it shows a column without a caption
        // of its own; for P001 it is 240. Script and mode are set before the load, which reads
        // them.
        view->setScript(QStringLiteral("select cInvCode, cInvName, iQty, iQty * 2 as iDouble from Item"));
        view->setMode(TableView::Mode::Script);
        view->loadTableData();
    }
    // The timers set above fire in here. When it returns, the locals go in reverse order: window,
    // session, then the temporary folder.
    return app.exec();
}
