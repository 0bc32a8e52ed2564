// A SQL Server session that stops answering (its server process stopped
// with SIGSTOP) in the middle of a load and while a row is written, through
// FreeTDS: the caller's event loop keeps turning, 取消 and the write time
// limit give control back at once, the rows read so far stay, the row is
// not written, not even once the server runs again, the edit stays, and the
// connection works again.
#include "TdsFixture.h"
#include "TdsOwnServer.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DbJob.h"
#include "db/ResultSet.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <iostream>

using namespace nv;
using namespace nv::test;

namespace {

struct Ticks {
    QTimer timer;
    int count = 0;
    Ticks()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++count; });
        timer.start(50);
    }
};

class TdsStall : public TdsSuite {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "the server's session process is stopped with SIGSTOP, which a Windows program has not "
                        "(under Wine the give-up tests stop it through the host's shell)";
#endif
        TdsSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn.open(tdsServer().accountString(database()));
    }
    void TearDown() override
    {
        const bool wasStopped = stopped;
        resume();
        conn.close();
        // The session left to a load given up on ends once its server runs
        // again; the suite's database can be dropped after that.
        if (wasStopped || stalled > 0)
            waitUntilGone(stalled > 0 ? stalled : pid);
        setWriteTimeoutMs(30000);
    }
    /// The server process of the connection's session.
    static int sessionPid(Connection &c)
    {
        ResultSet rs;
        rs.open("select @@spid", &c);
        return rs.value(0).toInt();
    }
    void stop()
    {
        stalled = pid;
        // Whatever becomes of this process, the server process runs again.
        QProcess later;
        later.setProgram(QStringLiteral("sh"));
        later.setArguments({QStringLiteral("-c"), QStringLiteral("sleep %1; kill -CONT %2").arg(30).arg(pid)});
        later.setStandardInputFile(QProcess::nullDevice());
        later.setStandardOutputFile(QProcess::nullDevice());
        later.setStandardErrorFile(QProcess::nullDevice());
        later.startDetached();
#ifndef _WIN32
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
#endif
        stopped = true;
    }
    void resume()
    {
#ifndef _WIN32
        if (stopped.exchange(false))
            ::kill(pid, SIGCONT);
#endif
    }
    /// Waits until the resumed process has ended its session (one left to a
    /// load given up on takes a while: the rest of its rows go first).
    static void waitUntilGone(int process)
    {
        QElapsedTimer clock;
        clock.start();
#ifndef _WIN32
        while (clock.elapsed() < 60000 && ::kill(process, 0) == 0)
            QThread::msleep(100);
        std::cout << "  session process gone after " << clock.elapsed() << " ms\n";
        EXPECT_NE(::kill(process, 0), 0) << "session process " << process << " still there";
#else
        (void)process;
#endif
    }

    Connection conn;
    int pid = 0;
    int stalled = 0; // the last session process stopped
    std::atomic<bool> stopped{false};
};

TEST_F(TdsStall, ALoadFromAStoppedSessionIsCancelledAtOnceAndKeepsItsRows)
{
    exec({"create table stall_big (id int primary key, txt varchar(600))",
          "create table stall_digits (d int)",
          "insert into stall_digits values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)",
          "insert into stall_big select a.d + 10 * b.d + 100 * c.d + 1000 * e.d + 10000 * f.d + 1, "
          "replicate('x', 500) from stall_digits a, stall_digits b, stall_digits c, stall_digits e, stall_digits f"});
    pid = sessionPid(conn);
    AtRows progress(3000, [this] { stop(); });
    Ticks ticks;
    QElapsedTimer sinceStop, sinceCancel;
    int ticksBeforeCancel = -1;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (!stopped)
            return;
        if (!sinceStop.isValid())
            sinceStop.start();
        if (sinceStop.elapsed() < 1000 || sinceCancel.isValid())
            return;
        ticksBeforeCancel = ticks.count;
        sinceCancel.start();
        conn.cancelRunning();
    });
    cancel.start(20);
    ResultSet rs;
    rs.setProgress(&progress);
    ASSERT_NO_THROW(rs.open("select * from stall_big order by id", &conn, ResultMode::Editable));
    const qint64 cancelMs = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
    std::cout << "  cancel of a stalled load took " << cancelMs << " ms, " << rs.recordCount() << " rows kept\n";
    ASSERT_TRUE(sinceCancel.isValid()) << "the load ended before the cancel";
    EXPECT_LT(cancelMs, 5000);
    EXPECT_GE(ticksBeforeCancel, 10);
    EXPECT_TRUE(rs.isPartial());
    EXPECT_GE(rs.recordCount(), 3000);
    EXPECT_LT(rs.recordCount(), 100000);
    EXPECT_EQ(rs.textAt(2999, 0), "3000");

    resume();
    rs.setProgress(nullptr);
    rs.open("select count(*) from stall_big", &conn);
    EXPECT_EQ(rs.value(0).toInt(), 100000);
}

TEST_F(TdsStall, AWriteToAStoppedSessionIsCancelledTheEditKeptAndNothingWritten)
{
    exec({"create table stall_t (id int primary key, txt nvarchar(20))",
          "insert into stall_t values (1, N'old'), (2, N'other')"});
    enum class How { Cancel, TimeLimit };
    for (const How how : {How::Cancel, How::TimeLimit}) {
        SCOPED_TRACE(how == How::Cancel ? "cancel" : "time limit");
        exec({"update stall_t set txt = N'old' where id = 1"});
        pid = sessionPid(conn);
        setWriteTimeoutMs(how == How::TimeLimit ? 1500 : 0);
        ResultSet edited;
        edited.open("select * from stall_t order by id", &conn, ResultMode::Editable);
        ASSERT_TRUE(edited.isUpdatable()) << edited.notUpdatableReason().toStdString();
        edited.moveFirst();
        edited.setValue(1, QStringLiteral("新值"));

        stop();
        const int stoppedProcess = pid;
        Ticks ticks;
        QElapsedTimer clock;
        clock.start();
        QTimer cancel;
        cancel.setSingleShot(true);
        QObject::connect(&cancel, &QTimer::timeout, [&] { conn.cancelRunning(); });
        if (how == How::Cancel)
            cancel.start(1000);
        QString message;
        try {
            edited.update();
            ADD_FAILURE() << "the write to a stopped session succeeded";
        } catch (const DbError &e) {
            message = e.description();
        }
        const qint64 ms = clock.elapsed();
        std::cout << "  write stopped after " << ms << " ms\n";
        EXPECT_LT(ms, 6000);
        EXPECT_GE(ticks.count, 10);
        EXPECT_TRUE(message.contains(QStringLiteral("修改没有保存"))) << message.toStdString();
        EXPECT_TRUE(edited.hasPendingChanges());
        EXPECT_EQ(edited.value(1).toString(), QStringLiteral("新值"));

        resume();
        waitUntilGone(stoppedProcess);
        EXPECT_EQ(scalar("select txt from stall_t where id = 1"), "old");
        EXPECT_EQ(scalar("select txt from stall_t where id = 2"), "other");

        setWriteTimeoutMs(30000);
        edited.update();
        EXPECT_FALSE(edited.hasPendingChanges());
        EXPECT_EQ(scalar("select txt from stall_t where id = 1"), QStringLiteral("新值"));
        EXPECT_EQ(scalar("select count(*) from stall_t where txt = N'新值'"), "1");
        EXPECT_EQ(scalar("select txt from stall_t where id = 2"), "other");
    }
}

} // namespace
