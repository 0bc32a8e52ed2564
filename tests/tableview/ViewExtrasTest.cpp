// The table view's 导出 button, Ctrl+C on the view grid, the row count and
// load time beside the table name, and long loads that are stopped.

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/LoadProgress.h"
#include "db/ResultSet.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "session/Session.h"
#include "support/TestEnv.h"
#include "tableview/LoadSummary.h"
#include "tableview/ScriptWindow.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"
#include "ui/LoadProgressDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace nv;

namespace {

QString U(const char *s)
{
    return QString::fromUtf8(s);
}

/// Stops a read once it has read `after` rows, telling every 1000 rows.
class StopAfter : public LoadProgress {
public:
    explicit StopAfter(qint64 after) : m_after(after) {}
    bool rowsFetched(qint64 rows) override
    {
        ++calls;
        return rows < m_after;
    }
    qint64 interval() const override { return 1000; }
    void finished() override { ++finishes; }
    int calls = 0, finishes = 0;

private:
    qint64 m_after;
};

class ViewExtras : public test::TableViewTest {
protected:
    QLabel *label(TableView &view, const char *name) { return view.findChild<QLabel *>(QString::fromUtf8(name)); }

    /// A table Big of n rows (id, cName, amount) with two dictionary entries.
    void makeBig(int n)
    {
        exec("acc", "create table Big (id integer primary key, cName nvarchar(20), amount decimal(12,2))");
        exec("acc", QStringLiteral("insert into Big with recursive c(x) as (select 1 union all select x + 1 from c "
                                   "where x < %1) select x, '名称' || x, x * 1.5 from c")
                        .arg(n));
        addField("Big", "id", U("编号"), "int", 1);
        addField("Big", "cName", U("名称"), "nvarchar", 2);
        addField("Big", "amount", U("金额"), "decimal", 3);
    }

    QByteArray fileContent(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

const QRegularExpression Summary(U("^共 (\\d+) 行，用时 \\d+\\.\\d\\d 秒$"));

TEST_F(ViewExtras, ExportButtonSavesTheViewAsShown)
{
    auto view = makeView();
    auto *button = view->findChild<QPushButton *>(QStringLiteral("cmdExport"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), U("导出(&E)"));
    EXPECT_EQ(button->accessibleName(), U("导出"));
    EXPECT_EQ(button->parentWidget()->objectName(), QStringLiteral("picToolBotton"));

    // Mode 中文: the Chinese captions head the file; the records follow in view order.
    view->findChild<QComboBox *>(QStringLiteral("cboZYW"))->setCurrentIndex(0);
    view->captionModeChosen();
    QString suggested;
    const QString path = dir.filePath("out.csv");
    seam.onDialog = [&](QDialog &d) {
        auto *fd = dynamic_cast<QFileDialog *>(&d);
        EXPECT_NE(fd, nullptr);
        if (!fd)
            return int(QDialog::Rejected);
        suggested = fd->selectedFiles().value(0);
        for (const QString &f : fd->nameFilters())
            if (f.startsWith(QStringLiteral("CSV"))) {
                fd->selectNameFilter(f);
                emit fd->filterSelected(f);
            }
        fd->selectFile(path);
        return int(QDialog::Accepted);
    };
    button->click();
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/Accinformation.xlsx"))) << suggested.toStdString();
    const QByteArray csv = fileContent(path);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF")) << csv.toStdString();
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << csv.toStdString();
    EXPECT_EQ(lines[0], U("系统,编号,项目名称,取值"));
    EXPECT_EQ(lines[1], U("GL,A01,本币名称,人民币"));
    EXPECT_EQ(lines[3], U("AR,A03,启用日期,2024-01-01"));
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().startsWith(U("已导出 3 行"))) << seam.lastText().toStdString();

    // A script result is offered under its own name; cancelling writes nothing.
    view->setMode(TableView::Mode::Script);
    view->setScript(QStringLiteral("select * from Item"));
    view->loadTableData();
    seam.onDialog = [&](QDialog &d) {
        suggested = dynamic_cast<QFileDialog &>(d).selectedFiles().value(0);
        return int(QDialog::Rejected);
    };
    view->exportView();
    EXPECT_TRUE(suggested.endsWith(U("/脚本结果.xlsx"))) << suggested.toStdString();
    EXPECT_EQ(seam.messages.size(), 1u);
}

TEST_F(ViewExtras, CtrlCCopiesTheSelectedRecords)
{
    auto view = makeView();
    view->resize(1000, 500);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    FlexGridView &grid = view->viewGridView();
    grid.setFocus();
    FlexGrid &g = view->viewGrid();
    g.setRow(3);
    g.setCol(1);
    g.setRowSel(4);
    g.setColSel(2);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), U("A01\t本币名称\nA02\t单位名称\n"));
}

TEST_F(ViewExtras, RowCountAndTimeFollowEveryLoad)
{
    auto view = makeView();
    view->resize(1200, 500);
    view->show();
    QLabel *count = label(*view, "lblRowCount");
    QLabel *name = label(*view, "lblTablename");
    ASSERT_NE(count, nullptr);
    ASSERT_EQ(count->parentWidget()->objectName(), QStringLiteral("picToolTop"));
    QRegularExpressionMatch m = Summary.match(count->text());
    ASSERT_TRUE(m.hasMatch()) << count->text().toStdString();
    EXPECT_EQ(m.captured(1), QStringLiteral("3"));
    EXPECT_EQ(count->text(), view->rowCountText());
    EXPECT_TRUE(name->text().isEmpty()); // the table label itself is left to the picker
    EXPECT_EQ(count->x(), name->x());

    // As the picker leaves it: the count moves right after the table label.
    name->setText(U("Item--存货"));
    view->setTableName(QStringLiteral("Item"));
    view->loadTableData();
    EXPECT_EQ(name->text(), U("Item--存货"));
    m = Summary.match(count->text());
    ASSERT_TRUE(m.hasMatch()) << count->text().toStdString();
    EXPECT_EQ(m.captured(1), QStringLiteral("3"));
    EXPECT_GT(count->x(), name->x() + name->sizeHint().width());
    EXPECT_EQ(count->y(), name->y());

    // An empty table, a filter with no match.
    view->setTableName(QStringLiteral("Empty"));
    view->loadTableData();
    EXPECT_TRUE(count->text().startsWith(U("共 0 行，用时 "))) << count->text().toStdString();

    // A failed load says nothing about rows.
    view->setTableName(QStringLiteral("Nowhere"));
    seam.messages.clear();
    view->loadTableData();
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(count->text().isEmpty()) << count->text().toStdString();

    // A script without rows: the view goes back to its table, whose rows it counts.
    view->setTableName(QStringLiteral("Area"));
    view->setMode(TableView::Mode::Script);
    view->setScript(QStringLiteral("update Item set iQty = iQty"));
    view->loadTableData();
    EXPECT_EQ(view->mode(), TableView::Mode::Table);
    EXPECT_TRUE(count->text().startsWith(U("共 2 行，用时 "))) << count->text().toStdString();

    // A narrow window: the count is cut short before the right-hand group, whole in its tooltip.
    view->setMode(TableView::Mode::Table);
    view->setTableName(QStringLiteral("Item"));
    view->loadTableData();
    const QString full = view->rowCountText();
    ASSERT_TRUE(Summary.match(full).hasMatch()) << full.toStdString();
    // The group needs 5630 from its left edge to the window's right edge.
    view->resize(count->x() + twipsToPixels(5630) + 60, 500);
    auto *combo = view->findChild<QComboBox *>(QStringLiteral("cboZYW"));
    EXPECT_LE(count->x() + count->width(), combo->x());
    EXPECT_NE(count->text(), full);
    EXPECT_TRUE(count->text().endsWith(QChar(0x2026))) << count->text().toStdString();
    EXPECT_EQ(count->toolTip(), full);
    EXPECT_EQ(view->rowCountText(), full);
    view->resize(1200, 500);
    EXPECT_EQ(count->text(), full);
}

TEST(LoadSummary, Texts)
{
    struct Case {
        qint64 rows, ms;
        bool partial;
        const char *text;
    } cases[] = {{120000, 420, false, "共 120000 行，用时 0.42 秒"},
                 {0, 0, false, "共 0 行，用时 0.00 秒"},
                 {1, 61234, false, "共 1 行，用时 61.23 秒"},
                 {50000, 1500, true, "共 50000 行（只显示了部分数据：已取消读取），用时 1.50 秒"}};
    for (const Case &c : cases)
        EXPECT_EQ(loadSummaryText(c.rows, c.ms, c.partial), QString::fromUtf8(c.text));
    EXPECT_TRUE(loadSummaryText(nullptr, 5).isEmpty());
}

TEST_F(ViewExtras, StoppedLoadShowsTheRowsReadAndSaysSo)
{
    makeBig(300000);
    auto view = makeView();
    StopAfter stop(50000);
    view->setLoadProgress(&stop);
    view->setTableName(QStringLiteral("Big"));
    ASSERT_TRUE(view->loadTableData());
    const FlexGrid &g = view->viewGrid();
    ASSERT_TRUE(g.dataSource());
    EXPECT_TRUE(g.dataSource()->isPartial());
    EXPECT_EQ(g.dataSource()->recordCount(), 50000);
    EXPECT_EQ(g.rows(), 3 + 50000);
    EXPECT_EQ(g.textMatrix(0, 1), U("名称"));
    EXPECT_EQ(g.textMatrix(3 + 49999, 0), QStringLiteral("50000"));
    EXPECT_EQ(g.textMatrix(3 + 49999, 1), U("名称50000"));
    EXPECT_EQ(stop.finishes, 1);
    EXPECT_TRUE(view->rowCountText().startsWith(U("共 50000 行（只显示了部分数据：已取消读取），用时 ")))
        << view->rowCountText().toStdString();
    EXPECT_EQ(view->findChild<QLabel *>(QStringLiteral("lblRowCount"))->palette().color(QPalette::WindowText),
              TableView::partialColour());
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();

    // Read to its end the next time: the whole table, not partial.
    StopAfter never(1000000);
    view->setLoadProgress(&never);
    view->refresh();
    EXPECT_FALSE(g.dataSource()->isPartial());
    EXPECT_EQ(g.rows(), 3 + 300000);
    EXPECT_GE(never.calls, 300);
    QRegularExpressionMatch m = Summary.match(view->rowCountText());
    ASSERT_TRUE(m.hasMatch()) << view->rowCountText().toStdString();
    EXPECT_EQ(m.captured(1), QStringLiteral("300000"));
}

// A statement that works long before its first row: the progress window
// comes after its delay, counts, and its 取消 stops the load.
TEST_F(ViewExtras, ProgressWindowAppearsWhileNoRowsHaveComeAndItsCancelStopsTheLoad)
{
    makeBig(20000);
    auto view = makeView();
    view->setProgressDelayMs(100);
    view->setTableName(QStringLiteral("Big"));
    // Sorted by a count over the whole table for every row: long before the first row.
    view->setCondition(QStringLiteral(" order by (select count(*) from Big b where b.amount < Big.amount)"));
    bool shown = false;
    QString rowsLine;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *w = view->findChild<LoadProgressDialog *>(QStringLiteral("frmLoadProgress"));
        if (!w || !w->isVisible())
            return;
        shown = true;
        rowsLine = w->findChild<QLabel *>(QStringLiteral("lblRows"))->text();
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        poll.stop();
    });
    poll.start(20);
    ASSERT_TRUE(view->loadTableData());
    EXPECT_TRUE(shown);
    EXPECT_TRUE(rowsLine.startsWith(U("已读取 "))) << rowsLine.toStdString();
    const FlexGrid &g = view->viewGrid();
    ASSERT_TRUE(g.dataSource());
    EXPECT_TRUE(g.dataSource()->isPartial());
    EXPECT_EQ(g.dataSource()->recordCount(), 0);
    EXPECT_TRUE(view->rowCountText().contains(U("（只显示了部分数据：已取消读取）")))
        << view->rowCountText().toStdString();
    // The window is gone with the load.
    EXPECT_EQ(view->findChild<LoadProgressDialog *>(QStringLiteral("frmLoadProgress")), nullptr);
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

// Rows that come slowly: the first screen is on the grid at once, without a
// progress window; the count says the read goes on, the commands that need
// the whole result are off and say why, and 停止读取 keeps what has come.
TEST_F(ViewExtras, TheFirstScreenOfRowsShowsWhileTheRestIsReadAndCanBeStopped)
{
    makeBig(20000);
    auto view = makeView();
    view->setProgressDelayMs(100);
    view->setTableName(QStringLiteral("Big"));
    // Each row costs a count over the table: the rows come one by one.
    view->setCondition(QStringLiteral(" and (select count(*) from Big b where b.amount < Big.amount) >= 0"));
    auto *stopButton = view->findChild<QPushButton *>(QStringLiteral("cmdStopLoad"));
    auto *refreshButton = view->findChild<QPushButton *>(QStringLiteral("cmdRefresh"));
    ASSERT_TRUE(stopButton && refreshButton);
    EXPECT_TRUE(stopButton->isHidden());
    int rowsSeen = 0;
    QString countLine, firstCell;
    bool commandsOff = false, windowSeen = false, sortRefused = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (view->findChild<LoadProgressDialog *>(QStringLiteral("frmLoadProgress")))
            windowSeen = true;
        const FlexGrid &g = view->viewGrid();
        if (!view->isLoading() || g.rows() < 3 + 20)
            return;
        rowsSeen = g.rows() - 3;
        countLine = view->rowCountText();
        firstCell = g.textMatrix(3, 1);
        commandsOff = !refreshButton->isEnabled() && !stopButton->isHidden();
        // A header double-click would sort half a result: it says so instead.
        view->viewGrid().setMouseCell(1, 0);
        view->viewGridDoubleClicked();
        sortRefused = seam.lastText().contains(U("读取完成后才能排序"));
        QTest::mouseClick(stopButton, Qt::LeftButton);
        poll.stop();
    });
    poll.start(10);
    ASSERT_TRUE(view->loadTableData());
    EXPECT_GE(rowsSeen, 20);
    EXPECT_TRUE(countLine.startsWith(U("正在读取……已读取 "))) << countLine.toStdString();
    EXPECT_EQ(firstCell, U("名称1"));
    EXPECT_TRUE(commandsOff);
    EXPECT_TRUE(sortRefused);
    EXPECT_FALSE(windowSeen);
    const FlexGrid &g = view->viewGrid();
    ASSERT_TRUE(g.dataSource());
    EXPECT_TRUE(g.dataSource()->isPartial());
    EXPECT_GE(g.dataSource()->recordCount(), rowsSeen);
    EXPECT_LT(g.dataSource()->recordCount(), 20000);
    EXPECT_EQ(g.rows(), 3 + g.dataSource()->recordCount());
    EXPECT_EQ(g.textMatrix(3, 1), U("名称1"));
    EXPECT_TRUE(view->rowCountText().contains(U("（只显示了部分数据：已取消读取）")))
        << view->rowCountText().toStdString();
    EXPECT_TRUE(refreshButton->isEnabled());
    EXPECT_TRUE(stopButton->isHidden());
}

TEST_F(ViewExtras, AStoppedScriptTrialIsNoResultAndTheWindowKeepsTheScript)
{
    makeBig(20000);
    auto view = makeView();
    const FlexGrid &g = view->viewGrid();
    // Held, so that a result made after it cannot take its address.
    const std::shared_ptr<const ResultSet> shown = g.dataSource();
    const QString script = QStringLiteral("select id, cName from Big order by id desc");
    StopAfter stop(3000);
    view->setLoadProgress(&stop);
    bool stillOpen = false;
    QString textAfter;
    seam.onDialog = [&](QDialog &d) {
        auto *w = dynamic_cast<ScriptWindow *>(&d);
        EXPECT_NE(w, nullptr);
        if (!w)
            return int(QDialog::Rejected);
        w->setScriptText(script);
        w->findChild<QPushButton *>(QStringLiteral("cmdRun"))->click();
        stillOpen = w->isVisible() && d.result() == 0;
        textAfter = w->scriptText();
        return d.result();
    };
    view->openScriptWindow();
    EXPECT_EQ(stop.finishes, 1);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(textAfter, script);
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().startsWith(U("已取消执行"))) << seam.lastText().toStdString();
    // Nothing was accepted: the view still shows its table.
    EXPECT_EQ(view->mode(), TableView::Mode::Table);
    EXPECT_TRUE(view->script().isEmpty());
    EXPECT_EQ(g.dataSource().get(), shown.get());
    EXPECT_FALSE(view->rowCountText().contains(U("已取消读取"))) << view->rowCountText().toStdString();

    // Run to its end, the same script is accepted and shown whole.
    view->setLoadProgress(nullptr);
    seam.messages.clear();
    view->openScriptWindow();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(view->mode(), TableView::Mode::Script);
    EXPECT_EQ(g.rows(), 3 + 20000);
    EXPECT_EQ(g.textMatrix(3, 0), QStringLiteral("20000"));
}

} // namespace

namespace {

/// The same stop on the ODBC path (psqlODBC on the PostgreSQL test server).
class ViewExtrasPg : public ViewExtras {
protected:
    void SetUp() override
    {
        if (test::postgresOdbcString().isEmpty())
            GTEST_SKIP() << "NORVANE_PG_PORT is not set: no PostgreSQL test server";
        ViewExtras::SetUp();
        session->accountSet = std::make_unique<Connection>();
        session->accountSet->open(test::postgresOdbcString());
        table = QStringLiteral("nv_tvx_big_%1").arg(QCoreApplication::applicationPid());
        session->accountSet->execute("drop table if exists " + table);
        session->accountSet->execute("create table " + table + " (id int primary key, cname varchar(40))");
        session->accountSet->execute("insert into " + table +
                                     " select g, '名称' || g from generate_series(1, 60000) as g order by g");
        addField(table, "id", U("编号"), "int", 1);
        addField(table, "cname", U("名称"), "varchar", 2);
    }
    void TearDown() override
    {
        if (session && session->accountSet && session->accountSet->state() == 1 && !table.isEmpty()) {
            try {
                session->accountSet->execute("drop table if exists " + table);
            } catch (const DbError &) {
            }
        }
        ViewExtras::TearDown();
    }
    QString table;
};

TEST_F(ViewExtrasPg, StoppedLoadKeepsTheRowsReadOverOdbc)
{
    auto view = makeView(); // Accinformation is not on this server: reported
    seam.messages.clear();
    StopAfter stop(5000);
    view->setLoadProgress(&stop);
    view->setTableName(table);
    view->setCondition(QStringLiteral(" order by id"));
    ASSERT_TRUE(view->loadTableData()) << seam.lastText().toStdString();
    const FlexGrid &g = view->viewGrid();
    ASSERT_TRUE(g.dataSource());
    EXPECT_TRUE(g.dataSource()->isPartial());
    const qint64 n = g.dataSource()->recordCount();
    EXPECT_GE(n, 5000);
    EXPECT_LT(n, 60000);
    EXPECT_EQ(g.rows(), 3 + n);
    EXPECT_EQ(g.textMatrix(int(3 + n - 1), 0), QString::number(n)); // the first n rows, in order
    EXPECT_TRUE(view->rowCountText().startsWith(U("共 %1 行（只显示了部分数据：已取消读取），用时 ").arg(n)))
        << view->rowCountText().toStdString();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

} // namespace
