#include "BenchPaths.h"

#include "connection/Globals.h"
#include "connection/ViewState.h"
#include "dictionary/DictStatements.h"
#include "dictionary/FrmTableName.h"
#include "filter/HeaderSort.h"
#include "platform/Connection.h"
#include "platform/FlexGrid.h"
#include "platform/ResultSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace nv::bench {

qint64 ResidentBytes()
{
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

namespace {

QString folderServerString(const QString &file)
{
    const QFileInfo fi(file);
    return QStringLiteral("Provider=SQLOLEDB;Server=%1;Database=%2;Uid=sa;Pwd=;").arg(fi.absolutePath(), fi.completeBaseName());
}

double sortBy(FlexGrid &grid, int col)
{
    QElapsedTimer t;
    t.start();
    grid.setMouseCell(0, col);
    SortGridByHeader(grid);
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int LoadAndSort(const QStringList &args, QTextStream &out)
{
    const QString file = args.value(1);
    Connection conn;
    conn.open(folderServerString(file));
    const qint64 rss0 = ResidentBytes();
    QElapsedTimer t;
    t.start();
    auto rs = std::make_shared<ResultSet>();
    rs->setCursorLocation(adUseClient);
    rs->open("select * from T where 1=1 ", &conn, adOpenStatic, adLockOptimistic);
    FlexGrid grid;
    grid.setRows(1);
    grid.setDataSource(rs);
    grid.setFixedRows(0);
    grid.addItem("编号\t编码\t名称\t数量", 0);
    grid.addItem("iID\tcCode\tcName\tiQty", 1);
    grid.addItem("int\tvarchar\tnvarchar\tint", 2);
    grid.setRowHeight(2, 0);
    grid.setFixedRows(3);
    const double secs = t.nsecsElapsed() / 1e9;
    const qint64 rss = ResidentBytes() - rss0;
    if (args.value(0) == "load") {
        out << secs << " " << rss << "\n";
        return 0;
    }
    const double text = sortBy(grid, 2);
    const double num = sortBy(grid, 3);
    out << secs << " " << rss << " " << text << " " << num << "\n";
    return 0;
}

int PickerKeystroke(const QStringList &args, QTextStream &out)
{
    const QString dict = args.value(1);
    gDictConn = std::make_unique<Connection>();
    gDictConn->open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='%1';Persist Security Info=False;"
                                   "Jet OLEDB:DataBase Password=''")
                        .arg(dict));
    ViewState view;
    QLabel label;
    view.lblTablename = &label;
    FrmTableName picker(&view);
    picker.show();
    QCoreApplication::processEvents();
    auto *txtFilter = picker.findChild<QLineEdit *>(QStringLiteral("txtFilter"));
    auto *grdTable = picker.findChild<QWidget *>(QStringLiteral("grdTable"));
    if (!txtFilter || !grdTable)
        return 3;
    // Typing "Table_1" and deleting it again: the first and the last keystrokes
    // list all 20 000 tables. Each keystroke: the text changes (the list is
    // queried and the grid refilled) and the grid is painted once.
    QStringList steps;
    const QString word = QStringLiteral("Table_1");
    for (int i = 1; i <= word.size(); ++i)
        steps << word.left(i);
    for (int i = word.size() - 1; i >= 0; --i)
        steps << word.left(i);
    double worst = 0, worstPainted = 0;
    int listed = 0;
    for (const QString &text : steps) {
        double best = 1e30, bestPainted = 1e30;
        for (int k = 0; k < 5; ++k) {
            txtFilter->blockSignals(true);
            txtFilter->setText(text.chopped(text.isEmpty() ? 0 : 1));
            txtFilter->blockSignals(false);
            QElapsedTimer t;
            t.start();
            txtFilter->setText(text);
            const double refill = t.nsecsElapsed() / 1e9;
            grdTable->repaint();
            const double painted = t.nsecsElapsed() / 1e9;
            best = std::min(best, refill);
            bestPainted = std::min(bestPainted, painted);
        }
        worst = std::max(worst, best);
        worstPainted = std::max(worstPainted, bestPainted);
        listed = std::max(listed, picker.grid().rows() - 1);
    }
    // Where one keystroke's time goes (the list of all tables): the statement
    // alone, and binding its result to the grid.
    double query = 1e30, bind = 1e30;
    for (int k = 0; k < 5; ++k) {
        QElapsedTimer t;
        t.start();
        auto rs = dict::OpenTableList(*gDictConn, dict::TableListFor(QStringLiteral("全部"), 0, QString()));
        query = std::min(query, t.nsecsElapsed() / 1e9);
        t.restart();
        FlexGrid g;
        g.setFixedRows(0);
        g.setDataSource(rs);
        g.setCols(3);
        g.addItem(QStringLiteral("表名\t表中文名\t数据库"), 0);
        g.setFixedRows(1);
        bind = std::min(bind, t.nsecsElapsed() / 1e9);
    }
    out << worst << " " << worstPainted << " " << listed << " " << query << " " << bind << "\n";
    gDictConn.reset();
    return 0;
}

int OdbcLoad(const QStringList &, QTextStream &out)
{
    const QString s = QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=;")
                          .arg(qEnvironmentVariable("NORVANE_PG_HOST", "127.0.0.1"), qEnvironmentVariable("NORVANE_PG_PORT"),
                               qEnvironmentVariable("NORVANE_PG_DB", "norvane_test"),
                               qEnvironmentVariable("NORVANE_PG_USER", "postgres"));
    Connection conn;
    conn.open(s);
    QElapsedTimer t;
    t.start();
    auto rs = std::make_shared<ResultSet>();
    rs->setCursorLocation(adUseClient);
    rs->open(qEnvironmentVariable("NV_SQL", "select * from T where 1=1 "), &conn, adOpenStatic, adLockOptimistic);
    FlexGrid grid;
    grid.setRows(1);
    grid.setDataSource(rs);
    out << t.nsecsElapsed() / 1e9 << "\n";
    return 0;
}

} // namespace nv::bench
