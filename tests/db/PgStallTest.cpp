// A PostgreSQL backend that stops answering (SIGSTOP) in the middle of a load
// and while a row is written, through psqlODBC: the cases shared with the
// TDS server (StallCases.h) on this back end, and a backend stopped at any
// moment of a load.

#include "DbTestSupport.h"
#include "StallCases.h"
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

} // namespace

// At global scope: the shared cases' test names carry the name of their fixture.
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
        pid = sessionPid(conn);
    }
    void TearDown() override
    {
        resume();
        conn.close();
        if (created)
            admin.execute("drop database if exists " + database + " with (force)");
        setWriteTimeoutMs(30000);
    }

    static int sessionPid(Connection &c)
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
    static constexpr int bigRows = 200000;
    void makeBigTable()
    {
        run({"create table stall_big (id int primary key, txt varchar(40))",
             "insert into stall_big select g, md5(g::text) from generate_series(1, 200000) g"});
    }
    void run(const QStringList &statements)
    {
        for (const QString &sql : statements) {
            try {
                conn.execute(sql);
            } catch (const DbError &e) {
                FAIL() << sql.toStdString() << ": " << e.description().toStdString();
            }
        }
    }
    static QString text(int n)
    {
        return QStringLiteral("varchar(%1)").arg(n);
    }
    static QString literal(const QString &s)
    {
        return u'\'' + QString(s).replace(u'\'', QLatin1String("''")) + u'\'';
    }
    QString stored(const QString &sql)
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

namespace nv::test {
INSTANTIATE_TYPED_TEST_SUITE_P(Postgres, Stall, PgStall);
} // namespace nv::test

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
        pid = sessionPid(conn);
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
        if (rs.recordCount() > 0) {
            for (qint64 r : {qint64(0), rs.recordCount() - 1})
                EXPECT_EQ(rs.textAt(r, 0), QString::number(r + 1));
        }
        resume();
    }
    ResultSet rs;
    rs.open("select count(*) from big", &conn);
    EXPECT_EQ(rs.value(0).toInt(), 300000);
}
