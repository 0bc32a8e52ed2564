#include "BenchPaths.h"

#include "connection/Globals.h"
#include "connection/ViewState.h"
#include "filter/HeaderSort.h"
#include "platform/Connection.h"
#include "platform/FlexGrid.h"
#include "platform/ResultSet.h"

#include <QElapsedTimer>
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

int PickerKeystroke(const QStringList &, QTextStream &out)
{
    out << 0 << "\n";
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
    rs->open("select * from T where 1=1 ", &conn, adOpenStatic, adLockOptimistic);
    FlexGrid grid;
    grid.setRows(1);
    grid.setDataSource(rs);
    out << t.nsecsElapsed() / 1e9 << "\n";
    return 0;
}

} // namespace nv::bench
