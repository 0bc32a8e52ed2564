// A SQL Server session that stops answering (its server process stopped
// with SIGSTOP) in the middle of a load and while a row is written, through
// FreeTDS: the cases shared with PostgreSQL (db/StallCases.h) on this back end.
#include "TdsFixture.h"
#include "TdsOwnServer.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DbJob.h"
#include "db/ResultSet.h"
#include "db/StallCases.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <iostream>

using namespace nv;
using namespace nv::test;

// At global scope: the shared cases' test names carry the name of their fixture.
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

    static constexpr int bigRows = 100000;
    void makeBigTable()
    {
        exec({"create table stall_big (id int primary key, txt varchar(600))", "create table stall_digits (d int)",
              "insert into stall_digits values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)",
              "insert into stall_big select a.d + 10 * b.d + 100 * c.d + 1000 * e.d + 10000 * f.d + 1, "
              "replicate('x', 500) from stall_digits a, stall_digits b, stall_digits c, stall_digits e, "
              "stall_digits f"});
    }
    static void run(const QStringList &statements)
    {
        exec(statements);
    }
    static QString stored(const QString &sql)
    {
        return scalar(sql);
    }
    static QString text(int n)
    {
        return QStringLiteral("nvarchar(%1)").arg(n);
    }
    static QString literal(const QString &s)
    {
        return QLatin1String("N'") + QString(s).replace(u'\'', QLatin1String("''")) + u'\'';
    }

    Connection conn;
    int pid = 0;
    int stalled = 0; // the last session process stopped
    std::atomic<bool> stopped{false};
};

namespace nv::test {
INSTANTIATE_TYPED_TEST_SUITE_P(Tds, Stall, TdsStall);
} // namespace nv::test
