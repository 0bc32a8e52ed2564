// Big-table benchmark: generates its data, measures the program's load,
// sort, picker and ODBC paths against reference tools in the same run, and
// prints one "name: value ratio" line per figure.
//
// Each measurement of the program runs in a child process of its own
// (this executable with --child), so resident-memory growth is measured
// from a clean start.

#include "BenchData.h"
#include "BenchPaths.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/DbError.h"
#include "db/DbJob.h"
#include "db/OdbcFetch.h"
#include "db/ResultSet.h"
#include "ui/BusyWait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Runs a shell command `repeat` times and returns the shortest wall-clock time in seconds, which
// includes starting the shell and the tool. A nonzero status ends the whole benchmark, since later
// ratios would be divided by a time that means nothing. Steps that only prepare data pass 1 for
// `repeat` and ignore the result.
double shell(const QString &command, int repeat = 3)
{
    double best = 1e30;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer t;
        t.start();
        if (std::system(command.toUtf8().constData()) != 0) {
            std::fprintf(stderr, "command failed: %s\n", command.toUtf8().constData());
            std::exit(1);
        }
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

// Starts this executable again with --child, which sends main into runChild, and returns the
// fields of the one line it prints. What a field means depends on its position and on the mode, so
// the printing code and the reader in main must change together. The child's stderr goes straight
// through and never mixes with the fields.
QStringList child(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + args);
    // -1 waits without a limit; the default of 30 seconds could cut off a long load.
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "child %s failed (%s %d)\n", args.join(' ').toUtf8().constData(),
                     p.exitStatus() == QProcess::NormalExit ? "exit" : "crash", p.exitCode());
        std::exit(1);
    }
    // Trimming takes off the line's newline, which would otherwise stay on the last field.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(' ');
}

// Best of `repeat` children; returns the fields of the fastest run.
QStringList bestChild(const QStringList &args, int repeat = 3)
{
    QStringList best;
    for (int i = 0; i < repeat; ++i) {
        QStringList r = child(args);
        // Only field 0 decides, and the other fields come from that same run. Of "1.20 500" and
        // "1.10 700" the second is kept, so field 1 reads 700 although 500 was seen.
        if (best.isEmpty() || r.value(0).toDouble() < best.value(0).toDouble())
            best = r;
    }
    return best;
}

// One of the floor programs beside this one, best of `repeat` runs by its
// first field ("seconds ..." or "milliseconds ...").
QStringList floorTool(const QString &name, const QStringList &args, int repeat = 3)
{
    // The floor programs are looked up in this executable's own folder, not on the PATH, so they
    // have to be built into the same place.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + u'/' + name;
    QStringList best;
    for (int i = 0; i < repeat; ++i) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(program, args);
        p.waitForFinished(-1);
        // Unlike a failed child, a failed floor program does not end the benchmark. The empty list
        // drops the results of earlier repeats too, and callers can test for it before they
        // divide.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "%s failed\n", name.toUtf8().constData());
            return {};
        }
        const QStringList r = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u' ');
        if (best.isEmpty() || r.value(0).toDouble() < best.value(0).toDouble())
            best = r;
    }
    return best;
}

// The best of the floor program's runs by a field other than the first.
double bestField(const QString &name, const QStringList &args, int field, int repeat = 3)
{
    // Each run is asked for singly because floorTool chooses by field 0. Of "1.0 9.0" and "1.2
    // 7.0" it would keep the first line and give 9.0 for field 1, while this loop finds 7.0.
    double best = 1e30;
    for (int i = 0; i < repeat; ++i)
        best = std::min(best, floorTool(name, args, 1).value(field).toDouble());
    return best;
}

// Rows of a first screen, as the respond child counts them (more than 20).
constexpr int ScreenRows = 21;

// A figure against its floor; a floor under the clock's microsecond counts as one.
double overFloor(double value, double floor)
{
    // Both values are in milliseconds, so 0.001 is one microsecond. The floor programs print three
    // decimals and can give 0.000; a value of 0.5 then yields 500 instead of a division by zero.
    return value / std::max(floor, 0.001);
}

// Flushes after each line, so a figure shows as soon as it is known even when stdout is a pipe and
// the next step takes minutes.
void report(const char *name, double value)
{
    std::printf("%s: %.3f\n", name, value);
    std::fflush(stdout);
}

// Quotes a text as one shell word. Inside single quotes only the quote itself is special, so each
// one closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
QString q(const QString &s)
{
    return "'" + QString(s).replace("'", "'\\''") + "'";
}

// The child's side of child(): args[0] is the mode, and the whole list, mode included, is handed
// on to the measuring function. The result line goes into `out`, whose destructor passes it to
// stdout on return, so `out` must end before the process does.
int runChild(const QStringList &args)
{
    const QString mode = args.value(0);
    QTextStream out(stdout);
    if (mode == "qsqlquerymodel") {
        // Taken before the database is opened, so the growth counts the connection and the driver
        // as well as the model.
        const qint64 rss0 = nv::bench::residentBytes();
        QElapsedTimer t;
        t.start();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench");
            db.setDatabaseName(args.value(1));
            db.open();
            QSqlQueryModel model;
            model.setQuery(QSqlQuery("select * from T", db));
            // The model fetches rows in batches and stops after the first one unless asked for
            // more; without this loop only that batch would be timed.
            while (model.canFetchMore())
                model.fetchMore();
            QTableView view;
            view.setModel(&model);
            // The clock is read first, so measuring memory does not count as load time. Memory is
            // read while model and view are still alive, since leaving the block frees them.
            const double secs = t.nsecsElapsed() / 1e9;
            out << secs << " " << (nv::bench::residentBytes() - rss0) << "\n";
        }
        return 0;
    }
    // Both modes share one function and one line layout. Main reads field 0 as seconds, 1 as
    // memory growth in bytes, 2 as rows and 3 as cell store bytes for "load", but takes the text
    // and numeric sort times from fields 2 and 3 for "sort".
    if (mode == "load" || mode == "sort") {
        return nv::bench::loadAndSort(args, out);
    }
    if (mode == "shot") {
        return nv::bench::progressShot(args, out);
    }
    if (mode == "picker") {
        return nv::bench::pickerKeystroke(args, out);
    }
    if (mode == "fieldpicker")
        return nv::bench::pickerFieldKeystroke(args, out);
    if (mode == "respond")
        return nv::bench::respondSqlite(args, out);
    if (mode == "respond-odbc")
        return nv::bench::respondOdbc(args, out);
    if (mode == "respond-tds")
        return nv::bench::respondTds(args, out);
    if (mode == "odbc") {
        return nv::bench::odbcLoad(args, out);
    }
    if (mode == "tds") {
        return nv::bench::tdsLoad(args, out);
    }
    // An unknown mode gives a nonzero status, which child() reports before it ends the benchmark.
    return 2;
}

} // namespace

// Plays two roles. With --child it makes one measurement and exits; otherwise it prepares the
// data, times the references and then starts children for the program's own figures. The
// references come first because the ratios divide by them.
int main(int argc, char **argv)
{
    // Has to be set before QApplication is built, which picks its platform plugin then. Children
    // inherit the variable; a value already set by the caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // As the program waits for its database work.
    nv::ui::installBusyWaiter();
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == "--child") {
        const int status = runChild(args.mid(1));
        // A load given up on may still hold a thread inside the driver.
        if (nv::detachedWorkers() > 0) {
            // _Exit skips the destructors and exit handlers that could run into the thread still
            // in the driver, but it also skips flushing. The result line is in the stdio buffer by
            // now, so it must be flushed here or the parent would read nothing.
            std::fflush(nullptr);
            std::_Exit(status);
        }
        return status;
    }

    int rows = 1000000;
    QString dir, shot;
    for (int i = 0; i < args.size(); ++i) {
        // Each option takes the next argument as its value through ++i; value() gives an empty
        // string when there is none. Unknown arguments are passed over.
        if (args[i] == "--rows")
            rows = args.value(++i).toInt();
        else if (args[i] == "--dir")
            dir = args.value(++i);
        else if (args[i] == "--shot")
            shot = args.value(++i);
    }
    // Lives until main returns and then deletes its folder, so the files have to be used before
    // that. With --dir the files go elsewhere and stay for the next run.
    QTemporaryDir tmp;
    if (dir.isEmpty())
        dir = tmp.path();
    QDir().mkpath(dir);
    const QString file = dir + "/big.sqlite";
    const QString dict = dir + "/dict.sqlite";
    const QString dump = dir + "/big.tsv";

    std::fprintf(stderr, "generating %d rows in %s\n", rows, file.toUtf8().constData());
    // A table left in the folder by an earlier run is reused with the row count it was made with,
    // so another --rows value needs another folder.
    if (!QFileInfo::exists(file))
        nv::bench::generateBigTable(file, rows);
    nv::bench::generateDictionary(dict, 20000);
    // The divisor of the SQLite and PostgreSQL memory ratios: growth of 300 MB over a file of 150
    // MB reports 2.000.
    const double fileBytes = QFileInfo(file).size();
    report("file_mb", fileBytes / 1e6);
    report("cores", double(sysconf(_SC_NPROCESSORS_ONLN)));

    // References.
    const double cli = shell("sqlite3 " + q(file) + " 'select * from T' > /dev/null");
    report("ref_sqlite3_cli_s", cli);
    // The floor: sqlite3_step and each column read by its type, in C.
    const QStringList sqliteFloor = floorTool("norvane_sqlite_floor", {file, QString::number(ScreenRows)});
    const double stepFloor = sqliteFloor.value(0).toDouble();
    // Asked for separately, since the run with the fastest full read need not have the fastest
    // first screen.
    const double sqliteScreenFloor = bestField("norvane_sqlite_floor", {file, QString::number(ScreenRows)}, 1);
    // With "cancel" the tool's first field is the cancel time in milliseconds, so floorTool
    // already picks the best of the right figure.
    const double sqliteCancelFloor =
        floorTool("norvane_sqlite_floor", {file, QString::number(ScreenRows), "cancel"}).value(0).toDouble();
    report("ref_sqlite3_step_s", stepFloor);
    // Writes tabs between fields and \N for null, the defaults of PostgreSQL's text format, so the
    // same dump serves the sorts below, \copy and the SQL Server fill. It runs once because only
    // the file matters.
    shell("sqlite3 -separator \"$(printf '\\t')\" -nullvalue '\\N' " + q(file) + " 'select * from T' > " + q(dump), 1);
    // LC_ALL=C compares plain bytes and --parallel=1 keeps sort to one thread. -k3,3 limits the
    // key to the third column, cName; a bare -k3 would run on to the end of the line.
    const double sortText =
        shell("LC_ALL=C sort --parallel=1 -t \"$(printf '\\t')\" -k3,3 " + q(dump) + " > /dev/null");
    // The fourth column is iQty, and n compares it as a number, so 9 comes before 10.
    const double sortNum =
        shell("LC_ALL=C sort --parallel=1 -t \"$(printf '\\t')\" -k4,4n " + q(dump) + " > /dev/null");
    const double orderText = shell("sqlite3 " + q(file) + " 'select * from T order by cName' > /dev/null");
    const double orderNum = shell("sqlite3 " + q(file) + " 'select * from T order by iQty' > /dev/null");
    report("ref_sort_text_s", sortText);
    report("ref_sort_numeric_s", sortNum);
    report("ref_order_by_text_s", orderText);
    report("ref_order_by_numeric_s", orderNum);

    const QStringList model = bestChild({"qsqlquerymodel", file});
    const double modelSecs = model.value(0).toDouble();
    report("ref_qsqlquerymodel_s", modelSecs);
    report("ref_qsqlquerymodel_rss_vs_file", model.value(1).toDouble() / fileBytes);

    // The program's paths.
    const QStringList load = bestChild({"load", file, dict});
    const double loadSecs = load.value(0).toDouble();
    report("load_rows", load.value(2).toDouble());
    report("load_s", loadSecs);
    // Below 1 the program is faster than the reference: 0.8 s against 1.6 s reports 0.500.
    report("load_vs_sqlite3_cli", loadSecs / cli);
    report("load_vs_qsqlquerymodel", loadSecs / modelSecs);
    report("load_vs_sqlite3_step", loadSecs / stepFloor);
    report("memory_rss_growth_vs_file", load.value(1).toDouble() / fileBytes);
    report("memory_cell_store_vs_file", load.value(3).toDouble() / fileBytes);

    // The run is chosen by field 0, so the two sort times belong to one run and need not be the
    // lowest seen for each.
    const QStringList sort = bestChild({"sort", file, dict});
    const double sText = sort.value(2).toDouble(), sNum = sort.value(3).toDouble();
    report("sort_text_s", sText);
    report("sort_numeric_s", sNum);
    report("sort_text_vs_gnu_sort", sText / sortText);
    report("sort_numeric_vs_gnu_sort", sNum / sortNum);
    report("sort_text_vs_order_by", sText / orderText);
    report("sort_numeric_vs_order_by", sNum / orderNum);

    // How soon the rows are there, and how soon 停止读取 gives control back.
    const QStringList respond = bestChild({"respond", file, dict});
    report("first_screen_ms", respond.value(0).toDouble());
    report("cancel_ms", respond.value(1).toDouble());
    report("first_screen_floor_ms", sqliteScreenFloor);
    report("first_screen_vs_floor", respond.value(0).toDouble() / sqliteScreenFloor);
    report("cancel_floor_ms", sqliteCancelFloor);
    // Goes through overFloor, unlike the first screen, because a cancel can finish within the
    // clock's last printed digit.
    report("cancel_vs_floor", overFloor(respond.value(1).toDouble(), sqliteCancelFloor));
    report("screen_repaint_ms", respond.value(3).toDouble());
    // What the ODBC readers' first fetch asks for (a screenful), then each block.
    report("first_block_rows", double(nv::FirstFetchRows));
    report("block_rows", double(nv::BlockRows));

    const QStringList picker = bestChild({"picker", dict});
    report("picker_tables_listed", picker.value(2).toDouble());
    report("picker_keystroke_ms", picker.value(0).toDouble() * 1000);
    report("picker_keystroke_painted_ms", picker.value(1).toDouble() * 1000);
    // Seconds times 60 is the share of one frame at 60 Hz: a keystroke of 0.005 s reports 0.300.
    report("picker_keystroke_vs_frame", picker.value(0).toDouble() * 60);

    // Which table holds a field: the field search over 20 001 tables x 12 fields.
    const QStringList fields = bestChild({"fieldpicker", dir + "/dict-fields.sqlite"});
    report("picker_fields_listed", fields.value(2).toDouble());
    report("picker_fields_index_load_ms", fields.value(3).toDouble() * 1000);
    report("picker_field_keystroke_ms", fields.value(0).toDouble() * 1000);
    report("picker_field_keystroke_painted_ms", fields.value(1).toDouble() * 1000);
    // Uses the painted time, field 1, whereas picker_keystroke_vs_frame above uses field 0, so the
    // two ratios do not compare like with like.
    report("picker_field_keystroke_vs_frame", fields.value(1).toDouble() * 60);

    // Printed to stderr, so stdout keeps to the figures.
    if (!shot.isEmpty())
        std::fprintf(stderr, "progress window picture: %s\n",
                     child({"shot", file, dict, shot}).join(' ').toUtf8().constData());

    // The port alone switches the PostgreSQL part on; host, user and database have defaults.
    if (!qEnvironmentVariable("NORVANE_PG_PORT").isEmpty()) {
        const QString psql =
            QString("psql -h %1 -p %2 -U %3 -d %4 -q")
                .arg(qEnvironmentVariable("NORVANE_PG_HOST", "127.0.0.1"), qEnvironmentVariable("NORVANE_PG_PORT"),
                     qEnvironmentVariable("NORVANE_PG_USER", "postgres"),
                     qEnvironmentVariable("NORVANE_PG_DB", "norvane_test"));
        // The table is made anew on each run. Its columns must stay in the order of the dump,
        // because \copy below names none and fills them by position.
        shell(psql + " -c 'drop table if exists T; create table T (iID integer primary key, cCode varchar(20), "
                     "cName varchar(60), iQty int, dPrice numeric(18,2), dAmount float8, dDate date, cUnit "
                     "varchar(10), cMemo varchar(60), iFlag smallint, cBatch varchar(20), dRate real)'",
              1);
        // The four backslashes become two in the C++ string and one after the shell's double
        // quotes, which gives psql its \copy command. \copy reads the file on the client's side,
        // so the server needs no access to the dump.
        shell(psql + " -c \"\\\\copy T from " + q(dump) + " with (format text)\"", 1);
        const double copy = shell(psql + " -c \"\\\\copy (select * from T) to '/dev/null'\"");
        report("ref_psql_copy_s", copy);
        // The field order differs from "load": seconds, rows, then memory growth.
        const QStringList odbc = bestChild({"odbc", dict});
        report("odbc_load_rows", odbc.value(1).toDouble());
        report("odbc_load_s", odbc.value(0).toDouble());
        report("odbc_load_vs_psql_copy", odbc.value(0).toDouble() / copy);
        report("odbc_memory_rss_growth_vs_file", odbc.value(2).toDouble() / fileBytes);
        const QStringList odbcRespond = bestChild({"respond-odbc", dict});
        report("odbc_first_screen_ms", odbcRespond.value(0).toDouble());
        report("odbc_cancel_ms", odbcRespond.value(1).toDouble());
        // The same statement through the same driver and settings, in C.
        const QStringList pgFloorArgs{nv::mapConnectionString(nv::bench::pgString()).odbcString,
                                      QString::fromLatin1(nv::bench::ViewStatement), QString::number(ScreenRows),
                                      QStringLiteral("--warm"), QString::fromLatin1(nv::bench::WarmStatement)};
        const QStringList pgFloor = floorTool("norvane_odbc_floor", pgFloorArgs);
        // Without a floor the ratios would divide by zero, so only these lines are left out and
        // the run goes on.
        if (!pgFloor.isEmpty()) {
            const double screenFloor = bestField("norvane_odbc_floor", pgFloorArgs, 1);
            // The tool looks through all arguments after the third, so "cancel" may follow the
            // --warm pair.
            const double cancelFloor =
                floorTool("norvane_odbc_floor", pgFloorArgs + QStringList{"cancel"}).value(0).toDouble();
            report("ref_odbc_floor_s", pgFloor.value(0).toDouble());
            report("odbc_load_vs_odbc_floor", odbc.value(0).toDouble() / pgFloor.value(0).toDouble());
            report("odbc_first_screen_floor_ms", screenFloor);
            report("odbc_first_screen_vs_floor", odbcRespond.value(0).toDouble() / screenFloor);
            report("odbc_cancel_floor_ms", cancelFloor);
            report("odbc_cancel_vs_floor", overFloor(odbcRespond.value(1).toDouble(), cancelFloor));
        }
    }

    // A run without a SQL Server is a normal one: it says what was skipped and returns 0. The
    // password is not part of the test.
    if (qEnvironmentVariable("NORVANE_TDS_HOST").isEmpty() || qEnvironmentVariable("NORVANE_TDS_PORT").isEmpty() ||
        qEnvironmentVariable("NORVANE_TDS_USER").isEmpty()) {
        std::printf("tds_load_vs_freebcp: skipped (NORVANE_TDS_HOST, NORVANE_TDS_PORT, NORVANE_TDS_USER and "
                    "NORVANE_TDS_PASSWORD name no SQL Server)\n");
        return 0;
    }
    // T in database nv_bench of the SQL Server, filled from the same dump
    // (kept when it is there with every row).
    try {
        // Starts in master, because nv_bench may not exist yet and could not be logged in to.
        // db_id gives null for an unknown name, which is the sign to create it.
        nv::Connection conn;
        conn.open(nv::bench::tdsAccountString("master"));
        nv::ResultSet exists;
        exists.open("select db_id('nv_bench')", &conn);
        if (exists.isNullAt(0, 0))
            conn.execute("create database nv_bench");
        conn.open(nv::bench::tdsAccountString("nv_bench"));
        nv::ResultSet count;
        count.open("select object_id('T')", &conn);
        // Counting a table that is not there would raise an error, so the count runs only when
        // object_id found T. Afterwards `count` holds either that null or the number of rows.
        if (!count.isNullAt(0, 0))
            count.open("select count(*) from T", &conn);
        // Null means no table; any other number than `rows` means a partial fill or one of another
        // size. With 1000000 asked for and 999999 found, T is dropped and filled again.
        if (count.isNullAt(0, 0) || count.textAt(0, 0).toInt() != rows) {
            std::fprintf(stderr, "filling T on the SQL Server\n");
            nv::ResultSet table;
            table.open("select object_id('T')", &conn);
            if (!table.isNullAt(0, 0))
                conn.execute("drop table T");
            nv::bench::fillSqlServerTable(conn, dump);
        }
    } catch (const nv::DbError &e) {
        // The figures printed so far stand, but the status tells the caller that this part failed.
        std::fprintf(stderr, "SQL Server: %s\n", e.description().toUtf8().constData());
        return 1;
    }
    // Passing "%1" for %1 puts the marker back, because this form of arg() replaces all markers in
    // one pass. The result is still a template, and each later arg() call fills in the output
    // file.
    const QString freebcp =
        QString("freebcp \"select * from T\" queryout %1 -c -S %2:%3 -U %4 -P %5 -D nv_bench > /dev/null")
            .arg("%1", qEnvironmentVariable("NORVANE_TDS_HOST"), qEnvironmentVariable("NORVANE_TDS_PORT"),
                 q(qEnvironmentVariable("NORVANE_TDS_USER")), q(qEnvironmentVariable("NORVANE_TDS_PASSWORD")));
    const QString text = dir + "/tds-text.bcp";
    // An untimed run to a real file, made only for the size of the table as text, by which the
    // memory growth is divided further down.
    shell(freebcp.arg(q(text)), 1);
    const double textBytes = QFileInfo(text).size();
    // freebcp's start and login: a statement of no rows, run the same way
    // (freebcp 1.3 spins on "select 1" and on a single row of one column
    // from this server; "top 0" gives the columns and no row).
    const QString freebcpLogin =
        QString(freebcp).replace(QStringLiteral("select * from T"), QStringLiteral("select top 0 * from T"));
    // The floor: the same statement through the same driver and connection
    // string (the same packet size), only SQLFetch, in C.
    const QStringList tdsFloorArgs{nv::mapConnectionString(nv::bench::tdsAccountString("nv_bench")).odbcString,
                                   QString::fromLatin1(nv::bench::ViewStatement), QString::number(ScreenRows),
                                   QStringLiteral("--warm"), QString::fromLatin1(nv::bench::WarmStatement)};
    // All share the server: the best of five runs each, taken in turns.
    double bcp = 1e30, login = 1e30, floorSecs = 1e30;
    QStringList tds;
    // Taking turns spreads a slow spell of the server over all four measurements instead of
    // loading it onto one, which would bend the ratios.
    for (int i = 0; i < 5; ++i) {
        bcp = std::min(bcp, shell(freebcp.arg("/dev/null"), 1));
        login = std::min(login, shell(freebcpLogin.arg("/dev/null"), 1));
        const QStringList f = floorTool("norvane_odbc_floor", tdsFloorArgs, 1);
        // A failed run would read as 0 seconds and win every comparison, so it is passed over.
        if (!f.isEmpty())
            floorSecs = std::min(floorSecs, f.value(0).toDouble());
        // child rather than bestChild, because the loop itself keeps the fastest run, by the same
        // rule.
        const QStringList r = child({"tds", dict});
        if (tds.isEmpty() || r.value(0).toDouble() < tds.value(0).toDouble())
            tds = r;
    }
    report("tds_text_mb", textBytes / 1e6);
    report("ref_freebcp_s", bcp);
    report("tds_load_rows", tds.value(1).toDouble());
    report("tds_load_s", tds.value(0).toDouble());
    report("tds_load_vs_freebcp", tds.value(0).toDouble() / bcp);
    report("ref_freebcp_login_s", login);
    // Takes start and login off the reference: 2.5 s with a login of 0.4 s leaves 2.1 s, so a load
    // of 2.1 s reports 1.000 against the net time and 0.840 against the full one.
    report("ref_freebcp_net_s", bcp - login);
    report("tds_load_vs_freebcp_net", tds.value(0).toDouble() / (bcp - login));
    report("ref_odbc_floor_tds_s", floorSecs);
    report("tds_load_vs_odbc_floor", tds.value(0).toDouble() / floorSecs);
    report("tds_memory_rss_growth_vs_text", tds.value(2).toDouble() / textBytes);
    const QStringList tdsRespond = bestChild({"respond-tds", dict});
    report("tds_first_screen_ms", tdsRespond.value(0).toDouble());
    report("tds_cancel_ms", tdsRespond.value(1).toDouble());
    const double tdsScreenFloor = bestField("norvane_odbc_floor", tdsFloorArgs, 1);
    const double tdsCancelFloor =
        floorTool("norvane_odbc_floor", tdsFloorArgs + QStringList{"cancel"}).value(0).toDouble();
    report("tds_first_screen_floor_ms", tdsScreenFloor);
    report("tds_first_screen_vs_floor", tdsRespond.value(0).toDouble() / tdsScreenFloor);
    report("tds_cancel_floor_ms", tdsCancelFloor);
    report("tds_cancel_vs_floor", overFloor(tdsRespond.value(1).toDouble(), tdsCancelFloor));
    return 0;
}
