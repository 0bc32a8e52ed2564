#include "BenchPaths.h"
#include "BenchData.h"

#include "db/CellStore.h"
#include "db/Connection.h"
#include "db/ResultSet.h"
#include "dictionary/DictStatements.h"
#include "dictionary/TablePicker.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "session/Session.h"
#include "settings/ProductProfile.h"
#include "tableview/TableView.h"
#include "ui/LoadProgressDialog.h"
#include "ui/UiSeam.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace nv::bench {

// The second number in statm is the resident size in pages: 1200 pages of 4096 bytes give 4915200.
// Where the file cannot be opened the result is 0, and a growth computed from it is 0 as well.
qint64 residentBytes()
{
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

namespace {

// Names a SQLite file the way a server connection is named, folder as server and file name as
// database: /tmp/b/big.sqlite gives Server=/tmp/b and Database=big. The suffix is not passed on.
QString folderServerString(const QString &file)
{
    const QFileInfo fi(file);
    return QStringLiteral("Provider=SQLOLEDB;Server=%1;Database=%2;Uid=sa;Pwd=;")
        .arg(fi.absolutePath(), fi.completeBaseName());
}

QString jetString(const QString &file)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='%1';Persist Security Info=False;"
                          "Jet OLEDB:DataBase Password=''")
        .arg(file);
}

} // namespace

namespace {

// Message boxes are answered at once: the bench has no one to click them.
class QuietSeam : public ui::Seam {
public:
    // The text goes to stderr because stdout carries the figures the parent process splits into
    // fields.
    ui::Answer message(QWidget *, const ui::Message &m) override
    {
        std::fprintf(stderr, "message: %s\n", m.text.toUtf8().constData());
        return m.buttons == ui::Buttons::YesNo ? ui::Answer::Yes : ui::Answer::Ok;
    }
    // Returns without running the dialog, which would otherwise wait for input that does not come.
    int execDialog(QDialog &) override { return QDialog::Rejected; }
};

// The program as a confirmed login leaves it: product 用友通, the dictionary
// and the account-set connection open, message boxes answered quietly.
class BenchSession {
public:
    // m_seam is declared before m_previous, so it is already built when this initialiser installs
    // it; swapping the two members would install an object not yet constructed. The destructor
    // puts the earlier seam back before m_seam goes.
    BenchSession(const QString &dict, const QString &dataConnection) : m_previous(ui::setSeam(&m_seam))
    {
        session.productName = QStringLiteral("用友通");
        // A product name without a profile leaves the session's profile at its default.
        if (const auto profile = productProfile(session.productName))
            session.profile = *profile;
        session.dictionary = std::make_unique<Connection>();
        session.dictionary->open(jetString(dict));
        session.accountSet = std::make_unique<Connection>();
        session.accountSet->open(dataConnection);
    }
    ~BenchSession() { ui::setSeam(m_previous); }

    // The table views hold on to this session, so a view must be destroyed first; the callers
    // declare it after the BenchSession or in an inner block.
    Session session;

private:
    QuietSeam m_seam;
    ui::Seam *m_previous;
};

// Table mode on T, as the picker leaves it, then the load and one paint.
// A server's session as the floor's: WarmStatement run on it, untimed.
void warmSession(BenchSession &session)
{
    ResultSet rs;
    rs.open(QString::fromLatin1(WarmStatement), session.session.accountSet.get());
}

// Table mode on T, as the picker leaves it, then the load and one paint.
bool loadBigTable(TableView &view)
{
    // loadTableData takes no arguments, so name, database, condition and mode have to be set on
    // the view before it is called.
    view.setTableName(QStringLiteral("T"));
    view.setDatabase(QString());
    view.setCondition(QString());
    view.setMode(TableView::Mode::Table);
    const bool loaded = view.loadTableData();
    // repaint paints at once, where update would just queue it, so the paint falls inside the time
    // the callers take.
    view.viewGridView().repaint();
    return loaded;
}

} // namespace

// Serves two modes, told apart by args.value(0): "load" prints the memory of the cell store,
// anything else goes on to the two sorts. The load before them is the same.
int loadAndSort(const QStringList &args, QTextStream &out)
{
    const QString file = args.value(1);
    const QString dict = args.value(2);
    BenchSession session(dict, folderServerString(file));
    double secs = 0;
    qint64 rss = 0;
    {
        // The window as the main window makes it; its first load (the
        // product's default table) is not part of the figure.
        TableView view(session.session);
        view.resize(1280, 800);
        view.show();
        // Showing the window queues events; running them here keeps that work out of both the time
        // and the memory growth.
        QCoreApplication::processEvents();
        const qint64 rss0 = residentBytes();
        QElapsedTimer t;
        t.start();
        const bool loaded = loadBigTable(view);
        secs = t.nsecsElapsed() / 1e9;
        rss = residentBytes() - rss0;
        FlexGrid &grid = view.viewGrid();
        // Three rows of the grid are not records, so fewer than four means that nothing was
        // loaded. 名称 is the dictionary's caption for cName, T's third column, so finding it at
        // index 2 shows that the captions arrived too.
        if (!loaded || grid.rows() < 4 || grid.textMatrix(0, 2) != QStringLiteral("名称")) {
            std::fprintf(stderr, "the table view did not load T with its captions (%d rows)\n", grid.rows());
            return 4;
        }
        if (args.value(0) == "load") {
            const auto rs = grid.dataSource();
            const size_t cellBytes = rs && rs->cells() ? rs->cells()->memoryBytes() : 0;
            out << secs << " " << rss << " " << (grid.rows() - 3) << " " << cellBytes << "\n";
        } else {
            // Puts the mouse cell on the header row and calls the double-click handler directly,
            // then paints, so the time runs until the sorted rows are drawn.
            auto sortBy = [&](int col) {
                QElapsedTimer st;
                st.start();
                grid.setMouseCell(0, col);
                view.viewGridDoubleClicked();
                view.viewGridView().repaint();
                return st.nsecsElapsed() / 1e9;
            };
            // Column 2 is cName and column 3 iQty. Both sorts work on the same view, so the second
            // starts from the order the first one left.
            const double text = sortBy(2);
            const double num = sortBy(3);
            out << secs << " " << rss << " " << text << " " << num << "\n";
        }
    }
    return 0;
}

int progressShot(const QStringList &args, QTextStream &out)
{
    const QString file = args.value(1);
    const QString png = args.value(3);
    BenchSession session(args.value(2), folderServerString(file));
    bool taken = false;
    {
        TableView view(session.session);
        view.resize(1100, 640);
        view.show();
        QCoreApplication::processEvents();
        // The real progress window, photographed over the table view once it
        // is up: T sorted by name, so that no row comes for a while.
        QTimer poll;
        // Fires while loadTableData is running below. Until the progress window exists and is
        // visible a tick does nothing, and after a saved picture the remaining ticks do nothing
        // either.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dlg = view.findChild<LoadProgressDialog *>(QStringLiteral("frmLoadProgress"));
            if (taken || !dlg || !dlg->isVisible())
                return;
            QPixmap shot = view.grab();
            const QPixmap box = dlg->grab();
            QPainter p(&shot);
            // Centres the box: one of 400 x 120 on a view of 1100 x 640 lands at 350, 260.
            const QPoint at((shot.width() - box.width()) / 2, (shot.height() - box.height()) / 2);
            const int bar = 26;
            // Grabbing a widget leaves out its window frame, so a title bar is painted above the
            // box, with an edge of one pixel at the sides and the bottom.
            p.fillRect(QRect(at.x() - 1, at.y() - bar, box.width() + 2, box.height() + bar + 1), QColor(70, 105, 159));
            p.setPen(Qt::white);
            p.drawText(QRect(at.x() + 8, at.y() - bar, box.width(), bar), Qt::AlignVCenter, dlg->windowTitle());
            p.drawPixmap(at, box);
            // The painter has to let go of the pixmap before it is saved.
            p.end();
            // If saving fails, taken stays false and the next tick tries again.
            taken = shot.save(png);
        });
        poll.start(200);
        view.setTableName(QStringLiteral("T"));
        view.setCondition(QStringLiteral(" order by cName desc, dAmount"));
        view.setMode(TableView::Mode::Table);
        view.loadTableData();
    }
    out << (taken ? png : QStringLiteral("none")) << "\n";
    return taken ? 0 : 5;
}

namespace {

// The end of the first paint of a grid's viewport that shows more than a
// screen's worth of rows: the moment the user sees the first screen.
class FirstPaint : public QObject {
public:
    FirstPaint(FlexGridView &view, QElapsedTimer &clock) : m_view(view), m_clock(clock)
    {
        view.viewport()->installEventFilter(this);
    }
    double ms = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (ms >= 0 || event->type() != QEvent::Paint || m_view.grid().rows() <= 3 + 20)
            return false;
        // The paint itself, then the time: the event goes on to the viewport once, from here.
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        ms = m_clock.nsecsElapsed() / 1e6;
        return true;
    }

private:
    FlexGridView &m_view;
    QElapsedTimer &m_clock;
};

// The table view's load of T: when its first screen of rows is painted (the
// end of the grid's first paint with them, as the window's event loop paints
// it), and how long 停止读取 takes to give control back (pressed once the
// first screen is there; after the server's session was stopped with SIGSTOP
// when pidSql names it), then the time of one repaint of that screen:
// "first_screen_ms cancel_ms rows_kept screen_repaint_ms".
int respond(const QString &dict, const QString &connection, const QString &pidSql, QTextStream &out)
{
    BenchSession session(dict, connection);
    TableView view(session.session);
    view.resize(1280, 800);
    view.show();
    QCoreApplication::processEvents();
    int pid = 0;
    if (!pidSql.isEmpty()) {
        ResultSet rs;
        rs.open(pidSql, session.session.accountSet.get());
        pid = rs.value(0).toInt();
        warmSession(session);
    }
    QElapsedTimer clock, sinceFirst, sinceCancel;
    FirstPaint first(view.viewGridView(), clock);
    bool stopped = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!view.isLoading() || first.ms < 0)
            return;
        if (!sinceFirst.isValid()) {
            sinceFirst.start();
            if (pid > 0)
                stopped = ::kill(pid, SIGSTOP) == 0;
            return;
        }
        if (!sinceCancel.isValid() && sinceFirst.elapsed() >= (pid > 0 ? 500 : 100)) {
            sinceCancel.start();
            view.stopLoad();
        }
    });
    poll.start(1);
    clock.start();
    loadBigTable(view);
    const double firstMs = first.ms;
    const double cancelMs = sinceCancel.isValid() ? sinceCancel.nsecsElapsed() / 1e6 : -1;
    if (stopped)
        ::kill(pid, SIGCONT);
    // A screen of the rows kept painted again and again, as scrolling and
    // the rows that come in while a load goes on paint it.
    QElapsedTimer painting;
    painting.start();
    constexpr int Repaints = 200;
    for (int i = 0; i < Repaints; ++i)
        view.viewGridView().viewport()->repaint();
    const double repaintMs = painting.nsecsElapsed() / 1e6 / Repaints;
    const auto rs = view.viewGrid().dataSource();
    out << firstMs << " " << cancelMs << " " << (rs ? rs->recordCount() : 0) << " " << repaintMs << "\n";
    if (firstMs < 0 || cancelMs < 0)
        std::fprintf(stderr, "respond: first screen %g ms, cancel %g ms, session %d %s\n", firstMs, cancelMs, pid,
                     stopped ? "stopped" : "not stopped");
    return firstMs >= 0 && cancelMs >= 0 ? 0 : 6;
}

} // namespace

// Without a statement for the process number no session is halted, so the stop meets a running
// load.
int respondSqlite(const QStringList &args, QTextStream &out)
{
    return respond(args.value(2), folderServerString(args.value(1)), QString(), out);
}

QString pgString()
{
    return QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=;")
        .arg(qEnvironmentVariable("NORVANE_PG_HOST", "127.0.0.1"), qEnvironmentVariable("NORVANE_PG_PORT"),
             qEnvironmentVariable("NORVANE_PG_DB", "norvane_test"),
             qEnvironmentVariable("NORVANE_PG_USER", "postgres"));
}

int respondOdbc(const QStringList &args, QTextStream &out)
{
    // The same string as the load's: the program itself has psqlODBC read through a cursor.
    return respond(args.value(1), pgString(), QStringLiteral("select pg_backend_pid()"), out);
}

// Server modes get no table file, so the dictionary is argument 1 here and argument 2 in the
// SQLite mode.
int respondTds(const QStringList &args, QTextStream &out)
{
    return respond(args.value(1), tdsAccountString(QStringLiteral("nv_bench")), QStringLiteral("select @@spid"), out);
}

namespace {

struct KeystrokeTimes {
    double refill = 1e30;  // the text set: the list queried and the grid refilled
    double painted = 1e30; // and the grid painted once
};

/// The best of five timings of one keystroke in the picker's filter, from the
/// text one keystroke before to `text`; with `fresh`, another search runs
/// before each, so that none reuses the one before.
KeystrokeTimes timeKeystroke(QLineEdit *edit, QWidget *grid, const QString &text, bool fresh)
{
    KeystrokeTimes best;
    for (int k = 0; k < 5; ++k) {
        if (fresh) {
            edit->blockSignals(true);
            edit->setText(QStringLiteral("\u0001"));
            edit->blockSignals(false);
            edit->setText(QStringLiteral("\u0001"));
        }
        edit->blockSignals(true);
        edit->setText(text.chopped(text.isEmpty() ? 0 : 1));
        edit->blockSignals(false);
        QElapsedTimer t;
        t.start();
        edit->setText(text);
        const double refill = t.nsecsElapsed() / 1e9;
        grid->repaint();
        const double painted = t.nsecsElapsed() / 1e9;
        best.refill = std::min(best.refill, refill);
        best.painted = std::min(best.painted, painted);
    }
    return best;
}

} // namespace

int pickerKeystroke(const QStringList &args, QTextStream &out)
{
    const QString dict = args.value(1);
    Connection dictionary;
    dictionary.open(jetString(dict));
    TablePicker picker(&dictionary);
    picker.show();
    QCoreApplication::processEvents();
    auto *m_filterEdit = picker.findChild<QLineEdit *>(QStringLiteral("txtFilter"));
    auto *m_tableGrid = picker.findChild<QWidget *>(QStringLiteral("grdTable"));
    if (!m_filterEdit || !m_tableGrid)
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
        const KeystrokeTimes best = timeKeystroke(m_filterEdit, m_tableGrid, text, false);
        worst = std::max(worst, best.refill);
        worstPainted = std::max(worstPainted, best.painted);
        listed = std::max(listed, picker.grid().rows() - 1);
    }
    // Where one keystroke's time goes (the list of all tables): the statement
    // alone, and binding its result to the grid.
    double query = 1e30, bind = 1e30;
    for (int k = 0; k < 5; ++k) {
        QElapsedTimer t;
        t.start();
        auto rs = dict::openTableList(dictionary, dict::tableListFor(QStringLiteral("全部"), 0, QString()));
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
    return 0;
}

int pickerFieldKeystroke(const QStringList &args, QTextStream &out)
{
    const QString dict = args.value(1);
    if (!QFileInfo::exists(dict))
        generateDictionary(dict, 20000, 12);
    Connection dictionary;
    dictionary.open(jetString(dict));
    TablePicker picker(&dictionary, nullptr, QStringLiteral("数据库字段文档"));
    picker.show();
    QCoreApplication::processEvents();
    auto *edit = picker.findChild<QLineEdit *>(QStringLiteral("txtFilter"));
    auto *grid = picker.findChild<QWidget *>(QStringLiteral("grdTable"));
    auto *mode = picker.findChild<QComboBox *>(QStringLiteral("cboFilter"));
    if (!edit || !grid || !mode)
        return 3;
    mode->setCurrentIndex(TablePicker::FieldSearch);
    // The first search reads the fields once.
    QElapsedTimer load;
    load.start();
    edit->setText(QStringLiteral("x"));
    const double indexLoad = load.nsecsElapsed() / 1e9;
    edit->clear();
    double worst = 0, worstPainted = 0;
    int listed = 0;
    for (const QString &word : {QStringLiteral("借方金额"), QStringLiteral("md0")}) {
        QStringList steps;
        for (int i = 1; i <= word.size(); ++i)
            steps << word.left(i);
        for (int i = word.size() - 1; i >= 0; --i)
            steps << word.left(i);
        for (const QString &text : steps) {
            // A fresh search each time: the worst case.
            const KeystrokeTimes best = timeKeystroke(edit, grid, text, true);
            worst = std::max(worst, best.refill);
            worstPainted = std::max(worstPainted, best.painted);
            listed = std::max(listed, picker.grid().rows() - 1);
        }
    }
    out << worst << " " << worstPainted << " " << listed << " " << indexLoad << "\n";
    return 0;
}

namespace {

// The table view's load of T from a server: "seconds rows rss_growth".
int serverLoad(const QString &dict, const QString &connection, QTextStream &out)
{
    BenchSession session(dict, connection);
    double secs = 0;
    int rows = 0;
    qint64 rss = 0;
    {
        TableView view(session.session);
        view.resize(1280, 800);
        view.show();
        QCoreApplication::processEvents();
        warmSession(session);
        // From the window as it stands before the load, as for SQLite (the
        // login, the driver's libraries and the window are not the load's).
        const qint64 rss0 = residentBytes();
        QElapsedTimer t;
        t.start();
        const bool loaded = loadBigTable(view);
        secs = t.nsecsElapsed() / 1e9;
        rss = residentBytes() - rss0;
        rows = view.viewGrid().rows() - 3;
        if (!loaded || view.viewGrid().textMatrix(0, 2) != QStringLiteral("名称")) {
            std::fprintf(stderr, "the table view did not load T from the server with its captions\n");
            return 4;
        }
    }
    out << secs << " " << rows << " " << rss << "\n";
    return 0;
}

} // namespace

int odbcLoad(const QStringList &args, QTextStream &out)
{
    return serverLoad(args.value(1), pgString(), out);
}

// Host and port are joined by a comma, as in Server=db,1433. The five values go in with one call
// to arg, so a percent sign inside a value is not taken for a place marker.
QString tdsAccountString(const QString &database)
{
    return QStringLiteral("Provider=SQLOLEDB;Server=%1,%2;Database=%3;Uid=%4;Pwd=%5;")
        .arg(qEnvironmentVariable("NORVANE_TDS_HOST"), qEnvironmentVariable("NORVANE_TDS_PORT"), database,
             qEnvironmentVariable("NORVANE_TDS_USER"), qEnvironmentVariable("NORVANE_TDS_PASSWORD"));
}

int tdsLoad(const QStringList &args, QTextStream &out)
{
    return serverLoad(args.value(1), tdsAccountString(QStringLiteral("nv_bench")), out);
}

} // namespace nv::bench
