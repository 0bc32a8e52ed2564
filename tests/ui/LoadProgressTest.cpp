// The progress hook of a long read: stopping after N rows leaves exactly the
// N rows read, the result knows it is partial, and the progress window
// appears, counts and cancels on the offscreen platform.
#include "db/LoadProgress.h"
#include "db/DbTestSupport.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "ui/LoadProgressDialog.h"
#include "db/ResultSet.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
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
        rs.open("select * from Big order by id", &conn, adOpenStatic, adLockOptimistic);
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
    rs.open("select * from Big", &conn, adOpenStatic, adLockOptimistic);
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
    rs.open("select * from Big", &conn, adOpenStatic, adLockOptimistic);
    EXPECT_TRUE(rs.isPartial());
    rs.setProgress(nullptr);
    rs.open("select * from Big", &conn, adOpenStatic, adLockOptimistic);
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
    rs.open("select a.id from Big a, Big b order by a.amount * b.amount desc", &conn, adOpenStatic, adLockReadOnly);
    EXPECT_TRUE(rs.isPartial());
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_GE(idle, 3);
    // The connection works on.
    rs.setProgress(nullptr);
    rs.open("select count(*) from Big", &conn, adOpenStatic, adLockReadOnly);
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
    EXPECT_THROW(rs.open("update Big set amount = (select sum(a.amount) from Big a where a.id <= Big.id)", &conn,
                         adOpenStatic, adLockReadOnly),
                 DbError);
    rs.setProgress(nullptr);
    rs.open("select amount from Big where id = 3", &conn, adOpenStatic, adLockReadOnly);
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

TEST_F(LoadProgressSqlite, TheWindowAppearsAfterItsDelayAndItsCancelStopsTheRead)
{
    QWidget owner;
    owner.show();
    LoadProgressDialog dlg(&owner);
    // Not shown while the read is short.
    EXPECT_TRUE(dlg.rowsFetched(0));
    EXPECT_TRUE(dlg.rowsFetched(1000));
    EXPECT_FALSE(dlg.isVisible());
    dlg.finished();

    dlg.setShowAfterMs(0);
    auto *cancel = dlg.findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    auto *rows = dlg.findChild<QLabel *>(QStringLiteral("lblRows"));
    ASSERT_TRUE(cancel && rows);
    // The click waits in the queue until the read lets events through; by
    // then the window is up.
    bool shownDuringRead = false;
    QMetaObject::invokeMethod(
        &dlg,
        [&] {
            shownDuringRead = dlg.isVisible();
            cancel->click();
        },
        Qt::QueuedConnection);
    ResultSet rs;
    rs.setProgress(&dlg);
    rs.open("select * from Big", &conn, adOpenStatic, adLockOptimistic);
    EXPECT_TRUE(dlg.isCancelled());
    EXPECT_TRUE(rs.isPartial());
    EXPECT_LT(rs.recordCount(), TableRows);
    EXPECT_TRUE(shownDuringRead);
    EXPECT_FALSE(dlg.isVisible()); // gone when the read ended
    EXPECT_TRUE(rows->text().startsWith(QStringLiteral("已读取 "))) << rows->text().toStdString();

    // The same window serves the next read afresh; Esc (reject) cancels too.
    QMetaObject::invokeMethod(&dlg, &QDialog::reject, Qt::QueuedConnection);
    rs.open("select * from Big", &conn, adOpenStatic, adLockOptimistic);
    EXPECT_TRUE(dlg.isCancelled());
    EXPECT_TRUE(rs.isPartial());
    // Without a cancel the read is whole and the count shown is the last one.
    rs.open("select * from Big", &conn, adOpenStatic, adLockOptimistic);
    EXPECT_FALSE(dlg.isCancelled());
    EXPECT_FALSE(rs.isPartial());
    EXPECT_EQ(rs.recordCount(), TableRows);
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_EQ(dlg.windowModality(), Qt::ApplicationModal);
}

} // namespace
