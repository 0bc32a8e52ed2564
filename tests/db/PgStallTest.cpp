// A PostgreSQL backend that stops answering (SIGSTOP) in the middle of a load
// and while a row is written, through psqlODBC: the caller's event loop keeps
// turning, 取消 (and the write time limit) gives control back at once, the
// rows read so far stay, a write is never half done nor done later behind
// the user's back, the edit stays, and the connection works again.

#include "DbTestSupport.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DbJob.h"
#include "db/LoadProgress.h"
#include "db/ResultSet.h"
#include "support/AtRows.h"
#include "support/StallingRelay.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

using namespace nv;

namespace {

/// The ODBC string of a database of the test server, through another port
/// when one is given.
QString odbcStringFor(const QString &database, const QString &extra = {}, int port = 0)
{
    return QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=;%5")
        .arg(test::postgresHost())
        .arg(port > 0 ? port : test::postgresPort())
        .arg(database, test::postgresUser(), extra);
}


/// Counts the ticks of a 50 ms timer while it lives: the event loop turned.
struct Ticks {
    QTimer timer;
    int count = 0;
    Ticks()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++count; });
        timer.start(50);
    }
};

class PgStall : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::postgresOdbcString().isEmpty())
            GTEST_SKIP() << "NORVANE_PG_PORT is not set: no PostgreSQL test server";
        admin.open(test::postgresOdbcString());
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        database = QStringLiteral("stall_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(qHash(QString::fromLatin1(info->name())), 0, 16);
        admin.execute("drop database if exists " + database + " with (force)");
        admin.execute("create database " + database);
        created = true;
#ifdef _WIN32
        // A Windows program cannot stop the host's backend (SIGSTOP): the
        // connection goes through a relay whose link stops passing bytes.
        relay = std::make_unique<test::StallingRelay>(test::postgresHost(), quint16(test::postgresPort()));
        ASSERT_NE(relay->port(), 0);
        conn.open(odbcStringFor(database, QStringLiteral("UseDeclareFetch=1;Fetch=2000;"), relay->port()));
#else
        conn.open(odbcStringFor(database, QStringLiteral("UseDeclareFetch=1;Fetch=2000;")));
#endif
        pid = backendPid(conn);
    }
    void TearDown() override
    {
        resume();
        conn.close();
        if (created)
            admin.execute("drop database if exists " + database + " with (force)");
        setWriteTimeoutMs(30000);
    }

    static int backendPid(Connection &c)
    {
        ResultSet rs;
        rs.open("select pg_backend_pid()", &c);
        return rs.value(0).toInt();
    }
    void stop()
    {
#ifdef _WIN32
        relay->stall();
#else
        // Whatever becomes of this process, the backend runs again (a stopped
        // one holds up every CREATE and DROP DATABASE of the server).
        QProcess later;
        later.setProgram(QStringLiteral("sh"));
        later.setArguments({QStringLiteral("-c"), QStringLiteral("sleep %1; kill -CONT %2").arg(20).arg(pid)});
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
#ifdef _WIN32
        if (stopped.exchange(false))
            relay->resume();
#else
        if (stopped.exchange(false))
            ::kill(pid, SIGCONT);
#endif
    }
    /// Waits until the stopped backend, resumed, has gone (its session cut).
    void waitUntilGone(int backend)
    {
        for (int i = 0; i < 100; ++i) {
            ResultSet rs;
            rs.open(QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(backend), &admin);
            if (rs.value(0).toInt() == 0)
                return;
            QThread::msleep(100);
        }
        ADD_FAILURE() << "backend " << backend << " still there";
    }
    QString valueOf(const QString &sql)
    {
        Connection other;
        other.open(odbcStringFor(database));
        ResultSet rs;
        rs.open(sql, &other);
        return rs.textAt(0, 0);
    }

    Connection admin, conn;
    QString database;
    bool created = false;
    int pid = 0;
    std::atomic<bool> stopped{false};
#ifdef _WIN32
    std::unique_ptr<test::StallingRelay> relay;
#endif
};

} // namespace

TEST_F(PgStall, ALoadFromAStoppedBackendIsCancelledAtOnceAndKeepsItsRows)
{
    conn.execute("create table big (id int primary key, txt varchar(40))");
    conn.execute("insert into big select g, md5(g::text) from generate_series(1, 200000) g");
    pid = backendPid(conn);

    test::AtRows progress(3000, [this] { stop(); });
    QElapsedTimer sinceCancel;
    int ticksBeforeCancel = -1;
    Ticks ticks;
    // One second after the backend stopped, the user presses 取消.
    QTimer cancel;
    QElapsedTimer sinceStop;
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
    ASSERT_NO_THROW(rs.open("select * from big order by id", &conn, ResultMode::Editable));
    const qint64 cancelMs = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
    std::cout << "  cancel of a stalled load took " << cancelMs << " ms\n";
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(cancelMs, 5000);
    // The loop turned while the server hung: about 20 ticks in the second before the cancel.
    EXPECT_GE(ticksBeforeCancel, 10);
    EXPECT_TRUE(rs.isPartial());
    EXPECT_GE(rs.recordCount(), 3000);
    EXPECT_LT(rs.recordCount(), 200000);
    for (qint64 r : {qint64(0), rs.recordCount() - 1})
        EXPECT_EQ(rs.textAt(r, 0), QString::number(r + 1));

    // The server answers again: the connection works (opened anew if it had to be cut).
    resume();
    rs.setProgress(nullptr);
    rs.open("select count(*) from big", &conn);
    EXPECT_EQ(rs.value(0).toInt(), 200000);
}

// A row written to a backend that does not answer: cancelled by the user, or
// by the write time limit. Control comes back, the edit stays, the row is
// not changed, not even once the backend runs again; the user's next try
// writes it once.
TEST_F(PgStall, AWriteToAStoppedBackendIsCancelledTheEditKeptAndNothingWritten)
{
    conn.execute("create table t (id int primary key, txt varchar(20))");
    conn.execute("insert into t values (1, 'old'), (2, 'other')");
    enum class How { Cancel, TimeLimit };
    for (const How how : {How::Cancel, How::TimeLimit}) {
        SCOPED_TRACE(how == How::Cancel ? "cancel" : "time limit");
        conn.execute("update t set txt = 'old' where id = 1");
        pid = backendPid(conn);
        setWriteTimeoutMs(how == How::TimeLimit ? 1500 : 0);
        ResultSet edited;
        edited.open("select * from t order by id", &conn, ResultMode::Editable);
        ASSERT_TRUE(edited.isUpdatable());
        edited.moveFirst();
        edited.setValue(1, QStringLiteral("new"));

        stop();
        const int stalled = pid;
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
            ADD_FAILURE() << "the write to a stopped backend succeeded";
        } catch (const DbError &e) {
            message = e.description();
        }
        const qint64 ms = clock.elapsed();
        std::cout << "  write stopped after " << ms << " ms: " << message.toStdString() << "\n";
        EXPECT_LT(ms, 6000);
        EXPECT_GE(ticks.count, 10);
        EXPECT_TRUE(message.contains(QStringLiteral("修改没有保存"))) << message.toStdString();
        if (how == How::TimeLimit) {
            EXPECT_TRUE(message.contains(QStringLiteral("2 秒没有回答"))) << message.toStdString();
        }
        EXPECT_TRUE(edited.hasPendingChanges());
        EXPECT_EQ(edited.value(1).toString(), QStringLiteral("new"));

        // The backend runs again and ends its cut session: what it was sent is undone.
        resume();
        waitUntilGone(stalled);
        EXPECT_EQ(valueOf("select txt from t where id = 1"), QStringLiteral("old"));
        EXPECT_EQ(valueOf("select txt from t where id = 2"), QStringLiteral("other"));

        // The user's next try: written once, on the row chosen.
        setWriteTimeoutMs(30000);
        edited.update();
        EXPECT_FALSE(edited.hasPendingChanges());
        EXPECT_EQ(valueOf("select txt from t where id = 1"), QStringLiteral("new"));
        EXPECT_EQ(valueOf("select count(*) from t where txt = 'new'"), QStringLiteral("1"));
        EXPECT_EQ(valueOf("select txt from t where id = 2"), QStringLiteral("other"));
    }
}

// The backend stops at any moment of the load, also in the middle of a
// message, seen from the window's thread (a timer), as the user meets it:
// every time, control comes back and the rows so far stay.
TEST_F(PgStall, ABackendStoppedAtAnyMomentOfALoadIsCancelledEveryTime)
{
    conn.execute("create table big (id int primary key, txt varchar(40), n numeric(18,2), d date, r real)");
    conn.execute("insert into big select g, md5(g::text), g * 1.5, date '2020-01-01' + (g % 1000), g / 3.0 "
                 "from generate_series(1, 300000) g");
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        pid = backendPid(conn);
        QElapsedTimer clock, sinceCancel;
        QTimer timer;
        bool cancelled = false;
        const int stopAtMs = 5 + round * 7;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!stopped && clock.elapsed() >= stopAtMs)
                stop();
            else if (stopped && !cancelled && clock.elapsed() >= stopAtMs + 200) {
                cancelled = true;
                sinceCancel.start();
                conn.cancelRunning();
            }
        });
        timer.start(1);
        clock.start();
        ResultSet rs;
        ASSERT_NO_THROW(rs.open("select * from big order by id", &conn, ResultMode::Editable));
        timer.stop();
        if (cancelled) {
            EXPECT_LT(sinceCancel.elapsed(), 5000);
            EXPECT_TRUE(rs.isPartial());
        }
        if (rs.recordCount() > 0)
            for (qint64 r : {qint64(0), rs.recordCount() - 1})
                EXPECT_EQ(rs.textAt(r, 0), QString::number(r + 1));
        resume();
    }
    ResultSet rs;
    rs.open("select count(*) from big", &conn);
    EXPECT_EQ(rs.value(0).toInt(), 300000);
}
