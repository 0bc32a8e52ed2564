// The progress hook of a long read: stopping after N rows leaves exactly the
// N rows read, the result knows it is partial, and the progress window
// appears, counts and cancels on the offscreen platform.
#include "db/LoadProgress.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DbTestSupport.h"
#include "db/ResultSet.h"
#include "ui/BusyWait.h"
#include "ui/LoadProgressDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

using namespace nv;
using nv::test::embeddedString;
using nv::test::makeSqliteFile;

namespace {

constexpr int TableRows = 5000;

// Stops when `stopAt` rows have been read (never when negative); records the calls.
class StopAfter : public LoadProgress {
public:
    StopAfter(qint64 stopAt, qint64 every) : m_stopAt(stopAt), m_every(every) {}
    bool rowsFetched(qint64 rows) override
    {
        calls.push_back(rows);
        return m_stopAt < 0 || rows < m_stopAt;
    }
    qint64 interval() const override { return m_every; }
    void finished() override { ++finishedCalls; }
    std::vector<qint64> calls;
    int finishedCalls = 0;

private:
    qint64 m_stopAt, m_every;
};

class LoadProgressSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        makeSqliteFile(dir.filePath("ufdata_001_2024.sqlite"),
                       {"create table Big (id integer primary key, name nvarchar(20), amount float)",
                        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                       "insert into Big select i, '行' || i, i * 0.5 from n")
                            .arg(TableRows),
                        "create table Note (txt nvarchar(10))", "insert into Note values ('a')"});
        conn.open(embeddedString(dir.path(), "ufdata_001_2024"));
    }
    QTemporaryDir dir;
    Connection conn;
};

TEST_F(LoadProgressSqlite, StoppingKeepsExactlyTheRowsRead)
{
    struct Case {
        qint64 stopAt, every;
    };
    for (const Case c :
         {Case{0, 100}, Case{1, 1}, Case{100, 100}, Case{1000, 1}, Case{4998, 7}, Case{4000, 7}, Case{4999, 7}}) {
        StopAfter p(c.stopAt, c.every);
        ResultSet rs;
        rs.setProgress(&p);
        rs.open("select * from Big order by id", &conn, ResultMode::Editable);
        // The read stops at the first call whose count reaches stopAt.
        const qint64 expected = std::min<qint64>(TableRows, (c.stopAt + c.every - 1) / c.every * c.every);
        ASSERT_EQ(rs.state(), 1);
        EXPECT_EQ(rs.isPartial(), expected < TableRows) << c.stopAt;
        ASSERT_EQ(rs.recordCount(), expected) << c.stopAt << " every " << c.every;
        ASSERT_EQ(rs.cells()->rowCount(), expected);
        for (qint64 r = 0; r < expected; ++r)
            ASSERT_EQ(rs.textAt(r, 0), QString::number(r + 1));
        EXPECT_EQ(p.finishedCalls, 1);
        if (expected > 0) {
            EXPECT_EQ(rs.fieldCount(), 3);
            rs.moveFirst();
            EXPECT_EQ(rs.value("name").toString(), QStringLiteral("行1"));
        }
    }
}

TEST_F(LoadProgressSqlite, AReadThatIsNotStoppedIsWholeAndCounted)
{
    StopAfter p(-1, 1000);
    ResultSet rs;
    rs.setProgress(&p);
    rs.open("select * from Big", &conn, ResultMode::Editable);
    EXPECT_FALSE(rs.isPartial());
    EXPECT_EQ(rs.recordCount(), TableRows);
    ASSERT_FALSE(p.calls.empty());
    EXPECT_EQ(p.calls.front(), 0);
    std::vector<qint64> counted;
    for (qint64 n : p.calls)
        if (counted.empty() || n != counted.back())
            counted.push_back(n);
    // 0, then every 1000 rows read
    EXPECT_EQ(counted, (std::vector<qint64>{0, 1000, 2000, 3000, 4000}));
    EXPECT_EQ(p.finishedCalls, 1);
    // A later open without a stop is whole again.
    StopAfter stop(10, 10);
    rs.setProgress(&stop);
    rs.open("select * from Big", &conn, ResultMode::Editable);
    EXPECT_TRUE(rs.isPartial());
    rs.setProgress(nullptr);
    rs.open("select * from Big", &conn, ResultMode::Editable);
    EXPECT_FALSE(rs.isPartial());
    EXPECT_EQ(rs.recordCount(), TableRows);
}

// The database may work a long time before its first row (a sort, a big
// join); the hook is heard meanwhile and can stop it.
TEST_F(LoadProgressSqlite, AStatementStillWorkingBeforeItsFirstRowCanBeStopped)
{
    int idle = 0;
    struct StopWhenIdle : LoadProgress {
        int *idle;
        bool rowsFetched(qint64 rows) override { return rows > 0 || ++*idle < 3; }
    } hook;
    hook.idle = &idle;
    ResultSet rs;
    rs.setProgress(&hook);
    rs.open("select a.id from Big a, Big b order by a.amount * b.amount desc", &conn);
    EXPECT_TRUE(rs.isPartial());
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_GE(idle, 3);
    // The connection works on.
    rs.setProgress(nullptr);
    rs.open("select count(*) from Big", &conn);
    EXPECT_EQ(rs.value(0).toInt(), TableRows);
}

TEST_F(LoadProgressSqlite, AStoppedChangeIsUndoneAndReported)
{
    struct StopWhenIdle : LoadProgress {
        bool rowsFetched(qint64) override { return ++calls < 2; }
        int calls = 0;
    } hook;
    ResultSet rs;
    rs.setProgress(&hook);
    EXPECT_THROW(rs.open("update Big set amount = (select sum(a.amount) from Big a where a.id <= Big.id)", &conn),
                 DbError);
    rs.setProgress(nullptr);
    rs.open("select amount from Big where id = 3", &conn);
    EXPECT_EQ(rs.value(0).toDouble(), 1.5);
}

TEST(LoadProgressTicker, CallsEveryIntervalAndRemembersAStop)
{
    StopAfter p(30, 10);
    {
        ProgressTicker t(&p);
        EXPECT_TRUE(t.start());
        qint64 rows = 0;
        while (t.row(rows))
            ++rows;
        EXPECT_EQ(rows, 30);
        EXPECT_TRUE(t.stopped());
    }
    EXPECT_EQ(p.calls, (std::vector<qint64>{0, 10, 20, 30}));
    EXPECT_EQ(p.finishedCalls, 1);
    ProgressTicker none(nullptr);
    EXPECT_TRUE(none.start());
    EXPECT_TRUE(none.row(123456));
}

TEST(LoadProgressDialogTexts, RowsAndTime)
{
    EXPECT_EQ(LoadProgressDialog::rowsText(1234567), QStringLiteral("已读取 1,234,567 行"));
    EXPECT_EQ(LoadProgressDialog::rowsText(0), QStringLiteral("已读取 0 行"));
    EXPECT_EQ(LoadProgressDialog::elapsedText(1540), QStringLiteral("已用时间 1.5 秒"));
}

// While a statement runs on the connection's thread the event loop turns:
// timers fire, the progress window appears after its delay, its 取消 stops
// the read (the rows read so far stay), and clicks meant for any other
// window are kept from it.
TEST_F(LoadProgressSqlite, TheBusyWaitKeepsTheLoopTurningShowsItsWindowAndCancels)
{
    QWidget owner;
    auto *other = new QPushButton(QStringLiteral("其他"), &owner);
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    owner.show();
    const int delay = ui::busyWindowDelayMs();
    const auto restore = qScopeGuard([delay] { ui::setBusyWindowDelayMs(delay); });

    // A short statement: no window.
    ui::setBusyWindowDelayMs(500);
    ResultSet quick;
    quick.open("select count(*) from Big", &conn);
    EXPECT_EQ(QApplication::topLevelWidgets().count(), 1);

    // A long one: the window comes, counts, and its cancel stops the read.
    ui::setBusyWindowDelayMs(0);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    bool shown = false, rowsShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dlg = qobject_cast<LoadProgressDialog *>(w);
            if (!dlg || !dlg->isVisible() || ticks < 5)
                continue;
            shown = true;
            QTest::mouseClick(other, Qt::LeftButton); // kept from the other window
            rowsShown =
                dlg->findChild<QLabel *>(QStringLiteral("lblElapsed"))->text().startsWith(QStringLiteral("已用时间"));
            QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
            poll.stop();
        }
    });
    poll.start(10);
    ResultSet rs;
    rs.open("select a.id from Big a, Big b order by a.amount * b.amount desc", &conn);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(rowsShown);
    EXPECT_GE(ticks, 5); // the timer fired while the statement ran
    EXPECT_EQ(otherClicks, 0);
    EXPECT_TRUE(rs.isPartial());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<LoadProgressDialog *>(w) && w->isVisible());
    // The connection works on, and clicks reach the window again.
    rs.open("select count(*) from Big", &conn);
    EXPECT_EQ(rs.value(0).toInt(), TableRows);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(otherClicks, 1);
}

} // namespace
