// A database job's life: a job cancelled before it ran never runs, a write
// cancelled before its commit commits nothing, and a load cancelled while
// its rows come gives its caller control at once with the rows read so far
// (the reader having woken the waiting thread as soon as the rows it wanted
// were stored), after which the connection works on.
#include "db/DbJob.h"
#include "DbTestSupport.h"
#include "db/Connection.h"
#include "db/ResultSet.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace nv;

namespace {

TEST(DbJobLife, AJobCancelledBeforeItRanNeverRunsAndAWriteCancelledBeforeItsCommitCommitsNothing)
{
    DbWorker worker;
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    auto first = std::make_shared<DbJob>(
        [&] {
            std::unique_lock l(m);
            cv.wait(l, [&] { return release; });
        },
        JobKind::Read, QString(), worker.cancelPoint());
    std::atomic<bool> secondRan{false};
    auto second = std::make_shared<DbJob>([&] { secondRan = true; }, JobKind::Write, QString(), worker.cancelPoint());
    worker.post(first);
    worker.post(second);
    EXPECT_EQ(second->state(), JobState::Queued);
    second->cancel();
    EXPECT_EQ(second->state(), JobState::Cancelling);
    EXPECT_FALSE(second->giveUp()); // work that never allowed it is waited for
    {
        std::lock_guard l(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(second->waitDone(std::chrono::seconds(10)));
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(second->state(), JobState::Done);
    EXPECT_TRUE(second->cancelRequested());
    EXPECT_FALSE(second->enterCommit()); // cancelled first: nothing is committed
    EXPECT_FALSE(second->giveUp());      // ended: a final state stays
    EXPECT_EQ(first->state(), JobState::Done);

    // A commit begun before the cancel is known to have begun.
    std::atomic<bool> entered{false};
    auto write = std::make_shared<DbJob>([&] { entered = DbJob::enterCommitCurrent(); }, JobKind::Write, QString(),
                                         worker.cancelPoint());
    worker.post(write);
    ASSERT_TRUE(write->waitDone(std::chrono::seconds(10)));
    write->cancel();
    EXPECT_TRUE(entered);
    EXPECT_TRUE(write->commitEntered());
    EXPECT_EQ(write->state(), JobState::Done);
}

TEST(DbJobLife, ALoadCancelledWhileItsRowsComeGivesControlAtOnceWithTheRowsSoFar)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::makeSqliteFile(dir.filePath("ufdata_001_2024.sqlite"),
                         {"create table Big (id integer primary key, amount float)",
                          "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
                          "insert into Big select i, i * 0.5 from n"});
    Connection conn;
    conn.open(test::embeddedString(dir.path(), "ufdata_001_2024"));
    WaitHooks hooks;
    qint64 rowsAtFirstTick = -1, rowsAtCancel = -1;
    bool doneAtFirstRows = true;
    QElapsedTimer sinceCancel;
    hooks.wakeAtRows = 50;
    hooks.tick = [&](const DbJob &job) {
        const auto cells = job.rowsSoFar();
        const qint64 rows = cells ? cells->rowCount() : 0;
        if (rowsAtFirstTick < 0 && rows >= 50) {
            rowsAtFirstTick = rows;
            doneAtFirstRows = job.isDone();
            rowsAtCancel = rows;
            sinceCancel.start();
            conn.cancelRunning();
        }
    };
    ResultSet rs;
    rs.setWaitHooks(hooks);
    // Each row costs a count over the table: the rows come one by one.
    rs.open("select id from Big where (select count(*) from Big b where b.amount < Big.amount) >= 0 order by id",
            &conn);
    const qint64 cancelMs = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
    ASSERT_GE(rowsAtFirstTick, 50) << "no tick saw the first rows";
    EXPECT_FALSE(doneAtFirstRows); // woken while the read went on
    EXPECT_GE(cancelMs, 0);
    EXPECT_LT(cancelMs, 5000);
    EXPECT_TRUE(rs.isPartial());
    EXPECT_GE(rs.recordCount(), rowsAtCancel);
    EXPECT_LT(rs.recordCount(), 20000);
    for (qint64 r = 0; r < rs.recordCount(); r += std::max<qint64>(1, rs.recordCount() / 7))
        EXPECT_EQ(rs.textAt(r, 0), QString::number(r + 1));
    // The rows stay as they were when given to the caller, whatever the reader does after.
    const qint64 kept = rs.recordCount();
    QThread::msleep(50);
    EXPECT_EQ(rs.recordCount(), kept);

    // The connection works on.
    rs.setWaitHooks({});
    rs.open("select count(*) from Big", &conn);
    EXPECT_EQ(rs.value(0).toInt(), 20000);
}

} // namespace
