#pragma once

// A server session that stops answering in the middle of a load and while a
// row is written, the same on every back end: the caller's event loop keeps
// turning, 取消 and the write time limit give control back at once, the rows
// read so far stay, the row is not written, not even once the server runs
// again, the edit stays, and the connection works again.
//
// Each back end instantiates the cases once in its own test program
// (INSTANTIATE_TYPED_TEST_SUITE_P(Backend, Stall, Fixture)), with a fixture
// that provides:
//   Connection conn;                 open on the back end's test database
//   int pid;                         the session stop() stops
//   std::atomic<bool> stopped;       set by stop(), cleared by resume()
//   static int sessionPid(Connection &);
//   void stop(); void resume();      the session stops and runs again
//   void waitUntilGone(int pid);     until a resumed, cut session has ended
//   void run(const QStringList &);   statements on conn, each must succeed
//   QString stored(const QString &sql);  first cell, through a connection of its own
//   QString text(int n);             a text column's type ("varchar(20)")
//   QString literal(const QString &);    a text literal of the dialect
//   void makeBigTable();             stall_big: id 1 to bigRows (key) and a text
//   static constexpr int bigRows;

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DbJob.h"
#include "db/ResultSet.h"
#include "support/AtRows.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <gtest/gtest.h>
#include <iostream>

namespace nv::test {

/// Counts the ticks of a 50 ms timer while it lives: the event loop turned.
struct StallTicks {
    QTimer timer;
    int count = 0;
    StallTicks()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++count; });
        timer.start(50);
    }
};

template <class Backend> class Stall : public Backend {
};

TYPED_TEST_SUITE_P(Stall);

TYPED_TEST_P(Stall, ALoadFromAStoppedSessionIsCancelledAtOnceAndKeepsItsRows)
{
    constexpr int rows = TestFixture::bigRows;
    this->makeBigTable();
    if (this->HasFatalFailure())
        return;
    this->pid = this->sessionPid(this->conn);

    AtRows progress(3000, [this] { this->stop(); });
    StallTicks ticks;
    QElapsedTimer sinceStop, sinceCancel;
    int ticksBeforeCancel = -1;
    // One second after the session stopped, the user presses 取消.
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (!this->stopped)
            return;
        if (!sinceStop.isValid())
            sinceStop.start();
        if (sinceStop.elapsed() < 1000 || sinceCancel.isValid())
            return;
        ticksBeforeCancel = ticks.count;
        sinceCancel.start();
        this->conn.cancelRunning();
    });
    cancel.start(20);
    ResultSet rs;
    rs.setProgress(&progress);
    ASSERT_NO_THROW(rs.open("select * from stall_big order by id", &this->conn, ResultMode::Editable));
    const qint64 cancelMs = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
    std::cout << "  cancel of a stalled load took " << cancelMs << " ms, " << rs.recordCount() << " rows kept\n";
    ASSERT_TRUE(sinceCancel.isValid()) << "the load ended before the cancel";
    EXPECT_LT(cancelMs, 5000);
    // The loop turned while the server hung: about 20 ticks in the second before the cancel.
    EXPECT_GE(ticksBeforeCancel, 10);
    EXPECT_TRUE(rs.isPartial());
    EXPECT_GE(rs.recordCount(), 3000);
    EXPECT_LT(rs.recordCount(), rows);
    for (qint64 r : {qint64(0), qint64(2999), rs.recordCount() - 1})
        EXPECT_EQ(rs.textAt(r, 0), QString::number(r + 1));

    // The server answers again: the connection works (opened anew if it had to be cut).
    this->resume();
    rs.setProgress(nullptr);
    rs.open("select count(*) from stall_big", &this->conn);
    EXPECT_EQ(rs.textAt(0, 0), QString::number(rows));
}

// A row written to a session that does not answer: cancelled by the user, or
// by the write time limit. Control comes back, the edit stays, the row is
// not changed, not even once the session runs again; the user's next try
// writes it once.
TYPED_TEST_P(Stall, AWriteToAStoppedSessionIsCancelledTheEditKeptAndNothingWritten)
{
    const QString typed = QStringLiteral("新值");
    this->run({"create table stall_t (id int primary key, txt " + this->text(20) + ")",
               "insert into stall_t values (1, " + this->literal("old") + "), (2, " + this->literal("other") + ")"});
    if (this->HasFatalFailure())
        return;
    enum class How { Cancel, TimeLimit };
    for (const How how : {How::Cancel, How::TimeLimit}) {
        SCOPED_TRACE(how == How::Cancel ? "cancel" : "time limit");
        this->run({"update stall_t set txt = " + this->literal("old") + " where id = 1"});
        this->pid = this->sessionPid(this->conn);
        setWriteTimeoutMs(how == How::TimeLimit ? 1500 : 0);
        ResultSet edited;
        edited.open("select * from stall_t order by id", &this->conn, ResultMode::Editable);
        ASSERT_TRUE(edited.isUpdatable()) << edited.notUpdatableReason().toStdString();
        edited.moveFirst();
        edited.setValue(1, typed);

        this->stop();
        const int stoppedSession = this->pid;
        StallTicks ticks;
        QElapsedTimer clock;
        clock.start();
        QTimer cancel;
        cancel.setSingleShot(true);
        QObject::connect(&cancel, &QTimer::timeout, [&] { this->conn.cancelRunning(); });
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
        std::cout << "  write stopped after " << ms << " ms: " << message.toStdString() << "\n";
        EXPECT_LT(ms, 6000);
        EXPECT_GE(ticks.count, 10);
        EXPECT_TRUE(message.contains(QStringLiteral("修改没有保存"))) << message.toStdString();
        if (how == How::TimeLimit) {
            EXPECT_TRUE(message.contains(QStringLiteral("2 秒没有回答"))) << message.toStdString();
        }
        EXPECT_TRUE(edited.hasPendingChanges());
        EXPECT_EQ(edited.value(1).toString(), typed);

        // The session runs again and ends its cut session: what it was sent is undone.
        this->resume();
        this->waitUntilGone(stoppedSession);
        EXPECT_EQ(this->stored("select txt from stall_t where id = 1"), QStringLiteral("old"));
        EXPECT_EQ(this->stored("select txt from stall_t where id = 2"), QStringLiteral("other"));

        // The user's next try: written once, on the row chosen.
        setWriteTimeoutMs(30000);
        edited.update();
        EXPECT_FALSE(edited.hasPendingChanges());
        EXPECT_EQ(this->stored("select txt from stall_t where id = 1"), typed);
        EXPECT_EQ(this->stored("select count(*) from stall_t where txt = " + this->literal(typed)),
                  QStringLiteral("1"));
        EXPECT_EQ(this->stored("select txt from stall_t where id = 2"), QStringLiteral("other"));
    }
}

REGISTER_TYPED_TEST_SUITE_P(Stall, ALoadFromAStoppedSessionIsCancelledAtOnceAndKeepsItsRows,
                            AWriteToAStoppedSessionIsCancelledTheEditKeptAndNothingWritten);

} // namespace nv::test
