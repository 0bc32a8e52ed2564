// The way of a system that cannot cut a connection's link (Windows: no
// driver's sockets to find), tried against a SQL Server session stopped with
// SIGSTOP, on Linux with cutting switched off and in the Windows build under
// Wine (which stops the host's server process through the host's shell): a
// statement that does not stop on SQLCancel is given up on. Control comes
// back at once, the edit stays, the write left on its thread commits nothing
// when the server runs again (it meets the cancel before its commit), the
// user's next try writes the row once, and the connection works on with a
// fresh session.
#include "TdsFixture.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DbJob.h"
#include "db/ResultSet.h"
#include "db/ServerLink.h"
#include "support/HostShell.h"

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

#ifdef _WIN32
QString hostShell(const QString &command)
{
    return runInHostShell(command, 20000).output;
}
#endif

class TdsGiveUp : public TdsSuite {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        if (!hostShellThere())
            GTEST_SKIP() << "the server's session process is stopped with SIGSTOP: only under Wine can a Windows "
                            "program reach the host's server process (through the host's shell)";
#endif
        TdsSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ServerLink::setCuttingAllowed(false);
        conn.open(tdsServer().accountString(database()));
    }
    void TearDown() override
    {
        resume();
        conn.close();
        if (stalled > 0)
            waitUntilGone(stalled);
        ServerLink::setCuttingAllowed(true);
        setWriteTimeoutMs(30000);
    }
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
        // (The shell inherits the driver's sockets, so a session left to a
        // thread given up on ends only when it has: it waits no longer than
        // the test needs the server stopped.)
#ifdef _WIN32
        hostShell(QStringLiteral("(sleep 12; kill -CONT %1) </dev/null >/dev/null 2>&1 & kill -STOP %1").arg(pid));
#else
        QProcess later;
        later.setProgram(QStringLiteral("sh"));
        later.setArguments({QStringLiteral("-c"), QStringLiteral("sleep %1; kill -CONT %2").arg(12).arg(pid)});
        later.setStandardInputFile(QProcess::nullDevice());
        later.setStandardOutputFile(QProcess::nullDevice());
        later.setStandardErrorFile(QProcess::nullDevice());
        later.startDetached();
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
#endif
        stopped = true;
    }
    void resume()
    {
        if (!stopped.exchange(false))
            return;
#ifdef _WIN32
        hostShell(QStringLiteral("kill -CONT %1").arg(pid));
#else
        ::kill(pid, SIGCONT);
#endif
    }
    static bool alive(int process)
    {
#ifdef _WIN32
        return hostShell(QStringLiteral("kill -0 %1 && echo alive").arg(process)).contains(QLatin1String("alive"));
#else
        return ::kill(process, 0) == 0;
#endif
    }
    /// Waits until the resumed process has ended its session: the thread
    /// left to it has rolled back and closed its connection.
    static void waitUntilGone(int process)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000 && alive(process))
            QThread::msleep(100);
        std::cout << "  session process gone after " << clock.elapsed() << " ms\n";
        EXPECT_FALSE(alive(process)) << "session process " << process << " still there";
    }

    Connection conn;
    int pid = 0;
    int stalled = 0;
    std::atomic<bool> stopped{false};
};

} // namespace

// Cancelled by the user and by the write time limit: the write is given up
// on, and the thread left with it rolls back once the server answers.
TEST_F(TdsGiveUp, AWriteToAStoppedSessionIsGivenUpOnAndCommitsNothingLater)
{
    exec({"create table giveup_t (id int primary key, txt nvarchar(20))",
          "insert into giveup_t values (1, N'old'), (2, N'other')"});
    enum class How { Cancel, TimeLimit };
    for (const How how : {How::Cancel, How::TimeLimit}) {
        SCOPED_TRACE(how == How::Cancel ? "cancel" : "time limit");
        exec({"update giveup_t set txt = N'old' where id = 1"});
        pid = sessionPid(conn);
        setWriteTimeoutMs(how == How::TimeLimit ? 1500 : 0);
        ResultSet edited;
        edited.open("select * from giveup_t order by id", &conn, ResultMode::Editable);
        ASSERT_TRUE(edited.isUpdatable()) << edited.notUpdatableReason().toStdString();
        edited.moveFirst();
        edited.setValue(1, QStringLiteral("新值"));

        stop();
        const int stoppedProcess = pid;
        QElapsedTimer clock;
        clock.start();
        QTimer cancel;
        cancel.setSingleShot(true);
        QObject::connect(&cancel, &QTimer::timeout, [&] { conn.cancelRunning(); });
        if (how == How::Cancel)
            cancel.start(1000);
        QString message, state;
        try {
            edited.update();
            ADD_FAILURE() << "the write to a stopped session succeeded";
        } catch (const DbError &e) {
            message = e.description();
            state = e.sqlState();
        }
        const qint64 ms = clock.elapsed();
        std::cout << "  write given up after " << ms << " ms\n";
        EXPECT_LT(ms, how == How::Cancel ? 3000 : 4000);
        EXPECT_TRUE(message.contains(QStringLiteral("修改没有保存"))) << message.toStdString();
        EXPECT_NE(state, WriteOutcomeUnknownState);
        if (how == How::TimeLimit) {
            EXPECT_TRUE(message.contains(QStringLiteral("2 秒没有回答"))) << message.toStdString();
        }
        EXPECT_TRUE(edited.hasPendingChanges());
        EXPECT_EQ(edited.value(1).toString(), QStringLiteral("新值"));

        // The server runs again: the write left behind meets the cancel before
        // its commit, rolls back and its thread closes the session.
        resume();
        waitUntilGone(stoppedProcess);
        EXPECT_EQ(scalar("select txt from giveup_t where id = 1"), "old");
        EXPECT_EQ(scalar("select txt from giveup_t where id = 2"), "other");

        // The user's next try: on a fresh session, written once, on the row chosen.
        setWriteTimeoutMs(30000);
        edited.update();
        EXPECT_FALSE(edited.hasPendingChanges());
        EXPECT_EQ(scalar("select txt from giveup_t where id = 1"), QStringLiteral("新值"));
        EXPECT_EQ(scalar("select count(*) from giveup_t where txt = N'新值'"), "1");
        EXPECT_EQ(scalar("select txt from giveup_t where id = 2"), "other");
        EXPECT_NE(sessionPid(conn), stoppedProcess);
    }
}

// A statement that is not a plain read (the user's own) is given up on too;
// the user is told that whether it ran is not known, and the connection
// works on.
TEST_F(TdsGiveUp, AStatementToAStoppedSessionIsGivenUpOnWithItsOutcomeUnknown)
{
    exec({"create table giveup_s (id int primary key, n int)", "insert into giveup_s values (1, 0)"});
    pid = sessionPid(conn);
    stop();
    QTimer cancel;
    cancel.setSingleShot(true);
    QObject::connect(&cancel, &QTimer::timeout, [&] { conn.cancelRunning(); });
    cancel.start(1000);
    QElapsedTimer clock;
    clock.start();
    QString message;
    try {
        ResultSet rs;
        rs.openScript("update giveup_s set n = n + 1 where id = 1", &conn);
        ADD_FAILURE() << "the statement to a stopped session succeeded";
    } catch (const DbError &e) {
        message = e.description();
    }
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(message.contains(QStringLiteral("不能确定语句是否已经执行"))) << message.toStdString();
    resume();
    ResultSet rs;
    rs.open("select count(*) from giveup_s", &conn);
    EXPECT_EQ(rs.value(0).toInt(), 1);
}
