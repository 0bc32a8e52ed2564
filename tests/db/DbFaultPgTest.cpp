// Faults on the PostgreSQL test server through psqlODBC: the server ends the
// session in the middle of a large load and at the moment an edited row is
// written; two users edit the same row; Null, cleared and rejected values in
// the edit grid; the server itself stopping (the case shared with the TDS
// server, ServerStopsCases.h). Each test works in a database of its own (created and
// dropped through a second connection), so the shared server keeps running
// for the tests beside it.

#include "DbTestSupport.h"
#include "ServerStopsCases.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/LoadProgress.h"
#include "db/ResultSet.h"
#include "grid/EditGrid.h"
#include "support/AtRows.h"
#include "support/EditGridSupport.h"
#include "support/HostShell.h"
#include "support/TestEnv.h"
#include "support/TestSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

using namespace nv;

namespace {

QString odbcStringFor(const QString &database, const QString &extra = {})
{
    return QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=;%5")
        .arg(test::postgresHost())
        .arg(test::postgresPort())
        .arg(database, test::postgresUser(), extra);
}

class PgFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::postgresOdbcString().isEmpty())
            GTEST_SKIP() << "NORVANE_PG_PORT is not set: no PostgreSQL test server";
        admin.open(test::postgresOdbcString());
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Short enough for the server's 63-character names.
        database =
            QStringLiteral("faults_%1_%2")
                .arg(QCoreApplication::applicationPid())
                .arg(qHash(QString::fromLatin1(info->test_suite_name()) + u'.' + QString::fromLatin1(info->name())), 0,
                     16);
        admin.execute("drop database if exists " + database + " with (force)");
        admin.execute("create database " + database);
        created = true;
    }
    void TearDown() override
    {
        conn.close();
        other.close();
        if (created) {
            try {
                admin.execute("drop database if exists " + database + " with (force)");
            } catch (const DbError &e) {
                ADD_FAILURE() << "dropping " << database.toStdString() << ": " << e.description().toStdString();
            }
        }
    }

    void openConn(const QString &extra = {}) { conn.open(odbcStringFor(database, extra)); }
    void openOther() { other.open(odbcStringFor(database)); }

    int backendPid(Connection &c)
    {
        ResultSet rs;
        rs.open("select pg_backend_pid()", &c);
        return rs.value(0).toInt();
    }
    /// Ends the session of the given backend from the admin connection and
    /// waits until it is gone.
    void terminate(int pid)
    {
        ResultSet rs;
        rs.open(QStringLiteral("select pg_terminate_backend(%1, 10000)").arg(pid), &admin);
        ASSERT_EQ(rs.textAt(0, 0).toLower().left(1), "1") << rs.textAt(0, 0).toStdString();
    }
    /// A value read through a connection of its own ("<null>" for Null).
    QString stored(const QString &sql)
    {
        Connection c;
        c.open(odbcStringFor(database));
        ResultSet rs;
        rs.open(sql, &c);
        if (rs.recordCount() == 0)
            return QStringLiteral("<none>");
        return rs.isNullAt(0, 0) ? QStringLiteral("<null>") : rs.textAt(0, 0);
    }
    std::shared_ptr<ResultSet> openEditable(const QString &sql)
    {
        auto rs = std::make_shared<ResultSet>();
        rs->open(sql, &conn, ResultMode::Editable);
        EXPECT_TRUE(rs->isUpdatable()) << rs->notUpdatableReason().toStdString();
        return rs;
    }

    Connection admin, conn, other;
    QString database;
    bool created = false;
};

/// Calls a function once, when the read has reached a number of rows.

} // namespace

TEST(ConnectionLost, ToldByStateOrDriverWords)
{
    struct Case {
        const char *state;
        const char *text;
        bool lost;
    } cases[] = {
        {"08S01", "Communication link failure", true},
        {"08003", "Connection not open", true},
        {"57P01", "FATAL: terminating connection due to administrator command", true},
        {"HY000", "Could not send Query(connection dead)", true},
        {"", "server closed the connection unexpectedly", true},
        {"", "The connection has been lost;\nError while preparing parameters", true},
        {"HY000", "SQLPrepareW unable due to the connection lost", true},
        {"01000", "[FreeTDS][SQL Server]Unexpected EOF from the server", true},
        {"08S01", "[FreeTDS][SQL Server]Read from the server failed", true},
        {"", "[FreeTDS][SQL Server]Write to the server failed", true},
        {"22P02", "ERROR: invalid input syntax for type integer: \"abc\"", false},
        {"42P01", "ERROR: relation \"nope\" does not exist", false},
        {"23514", "new row violates check constraint", false},
        {"", "该行已被其他用户修改或删除，未能保存。", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Connection::isConnectionLost(DbError(QString::fromUtf8(c.text), QString::fromLatin1(c.state))),
                  c.lost)
            << c.state << " " << c.text;
}

// The server ends the session while the rows stream in (the whole result is
// read while the statement runs, as psqlODBC does without a cursor).
TEST_F(PgFaults, SessionEndedWhileRowsStreamIsReportedAndTheNextLoadReopens)
{
    openConn(QStringLiteral("UseDeclareFetch=0;"));
    conn.execute("create table big as select g as id, md5(g::text) as txt from generate_series(1, 60000) g");
    const int before = backendPid(conn);
    ResultSet rs;
    try {
        rs.open("select id, txt, case when id = 40000 then pg_terminate_backend(pg_backend_pid()) end as t "
                "from big order by id",
                &conn, ResultMode::Editable);
        FAIL() << "the load did not fail: " << rs.recordCount() << " rows";
    } catch (const DbError &e) {
        std::cout << "  mid-stream drop: [" << e.sqlState().toStdString() << "] " << e.description().toStdString()
                  << "\n";
        EXPECT_FALSE(e.description().isEmpty());
        EXPECT_TRUE(Connection::isConnectionLost(e));
    }
    EXPECT_EQ(rs.state(), 0);
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_TRUE(conn.isDropped());

    // Same connection object, no new login: opened again before the next read.
    ResultSet again;
    again.open("select count(*) from big", &conn);
    EXPECT_EQ(again.value(0).toInt(), 60000);
    EXPECT_FALSE(conn.isDropped());
    EXPECT_NE(backendPid(conn), before);
}

// Rows fetched in blocks (as SQL Server sends them): the session is ended
// from a second connection half way through the fetch.
TEST_F(PgFaults, SessionEndedDuringTheFetchKeepsTheRowsReadAndTheNextLoadReopens)
{
    openConn(QStringLiteral("UseDeclareFetch=1;Fetch=200;"));
    conn.execute("create table big as select g as id, md5(g::text) as txt from generate_series(1, 20000) g");
    const int pid = backendPid(conn);
    test::AtRows progress(3000, [&] { terminate(pid); });
    auto rs = std::make_shared<ResultSet>();
    rs->setProgress(&progress);
    // The rows read before the session ended are kept, and said to be only part of the table.
    ASSERT_NO_THROW(rs->open("select * from big where 1=1 order by id", &conn, ResultMode::Editable));
    std::cout << "  mid-fetch drop: " << rs->partialReason().toStdString() << "\n";
    EXPECT_TRUE(progress.fired());
    EXPECT_TRUE(rs->isPartial());
    EXPECT_FALSE(rs->partialReason().isEmpty());
    EXPECT_GE(rs->recordCount(), 3000);
    EXPECT_LT(rs->recordCount(), 20000);
    EXPECT_EQ(rs->textAt(2999, 0), "3000");
    EXPECT_TRUE(conn.isDropped());

    rs->setProgress(nullptr);
    rs->open("select * from big where 1=1 order by id", &conn, ResultMode::Editable);
    EXPECT_EQ(rs->recordCount(), 20000);
    EXPECT_TRUE(rs->isUpdatable()) << rs->notUpdatableReason().toStdString();
}

// The session ends between the load and the write of an edited row: the
// write fails with the driver's message, the edit is kept and nothing is
// written; it is not tried again until the user leaves the row again.
TEST_F(PgFaults, SessionEndedBeforeAWriteKeepsTheEditAndWritesNothing)
{
    openConn();
    conn.execute("create table item (id int primary key, name varchar(40), qty int)");
    conn.execute("insert into item values (1, '螺丝', 10), (2, '垫片', 20)");
    auto rs = openEditable("select * from item order by id");
    test::TestSeam seam;
    EditGrid grid;
    grid.setDataSource(rs);
    grid.resize(400, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EditGridModel &m = grid.gridModel();
    grid.setCurrentIndex(m.index(0, 1));
    ASSERT_TRUE(m.setData(m.index(0, 1), QStringLiteral("螺丝钉")));
    ASSERT_TRUE(m.setData(m.index(0, 2), QStringLiteral("11")));

    terminate(backendPid(conn));
    grid.setCurrentIndex(m.index(1, 1)); // leaving the row writes it
    ASSERT_EQ(seam.messages.size(), 1u);
    std::cout << "  write on a dropped connection: " << seam.lastText().toStdString() << "\n";
    EXPECT_EQ(seam.messages[0].icon, ui::Icon::Exclamation);
    EXPECT_FALSE(seam.lastText().isEmpty());
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(m.pendingRow(), 0);
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), QStringLiteral("螺丝钉"));
    EXPECT_TRUE(conn.isDropped());
    EXPECT_EQ(stored("select name || '/' || qty from item where id = 1"), QStringLiteral("螺丝/10"));
    EXPECT_EQ(stored("select count(*) from item"), "2");

    // The user leaves the row again: the connection is opened and the row written once.
    grid.setCurrentIndex(m.index(1, 1));
    EXPECT_EQ(seam.messages.size(), 1u) << seam.lastText().toStdString();
    EXPECT_EQ(m.pendingRow(), -1);
    EXPECT_EQ(stored("select name || '/' || qty from item where id = 1"), QStringLiteral("螺丝钉/11"));
    EXPECT_EQ(stored("select count(*) from item"), "2");
}

// While the database cannot be reached the reopen fails with its message and
// the connection stays marked; once it is back the next read works.
TEST_F(PgFaults, ReopenFailsWhileTheDatabaseIsAwayAndWorksWhenItIsBack)
{
    openConn();
    conn.execute("create table item (id int primary key, qty int)");
    conn.execute("insert into item values (1, 10)");
    auto rs = openEditable("select * from item");
    admin.execute("alter database " + database + " allow_connections false");
    terminate(backendPid(conn));

    rs->setValue(QStringLiteral("qty"), QStringLiteral("11"));
    EXPECT_THROW(rs->update(), DbError); // the session is gone
    EXPECT_TRUE(conn.isDropped());
    try {
        rs->update(); // reopening is refused: the database is away
        FAIL() << "the write went through";
    } catch (const DbError &e) {
        std::cout << "  reopen refused: " << e.description().toStdString() << "\n";
        EXPECT_TRUE(e.description().contains(database)) << e.description().toStdString();
    }
    EXPECT_TRUE(rs->hasPendingChanges());
    EXPECT_EQ(conn.state(), 0);
    EXPECT_TRUE(conn.isDropped());
    ResultSet read;
    EXPECT_THROW(read.open("select 1", &conn), DbError);

    admin.execute("alter database " + database + " allow_connections true");
    read.open("select qty from item", &conn);
    EXPECT_EQ(read.value(0).toInt(), 10);
    rs->update(); // the user's next try writes the kept edit
    EXPECT_FALSE(rs->hasPendingChanges());
    EXPECT_EQ(stored("select qty from item"), "11");
}

// A statement that fails for another reason leaves the connection as it is.
TEST_F(PgFaults, OrdinaryErrorsDoNotReopen)
{
    openConn();
    const int pid = backendPid(conn);
    ResultSet rs;
    EXPECT_THROW(rs.open("select * from no_such_table", &conn), DbError);
    EXPECT_FALSE(conn.isDropped());
    EXPECT_EQ(backendPid(conn), pid);
}

namespace {

/// The edit grid on PostgreSQL, typed into as the user does.
class PgEditGrid : public PgFaults {
protected:
    void SetUp() override
    {
        PgFaults::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openConn();
        openOther();
        conn.execute("create table item (id int primary key, name varchar(40), qty int)");
        conn.execute("insert into item values (1, '北京', 10), (2, null, null), (3, 'abc', 30)");
        rs = openEditable("select * from item order by id");
        grid.setDataSource(rs);
        grid.resize(500, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    QModelIndex at(int row, int col) { return grid.gridModel().index(row, col); }
    QLineEdit *openEditor() { return test::openCellEditor(grid); }
    static void finishEditor() { test::finishCellEditor(); }
    /// Opens the cell's editor, replaces its text (empty: erases it; null: leaves it untouched) and confirms.
    void typeInto(int row, int col, const QString &text) { ASSERT_TRUE(test::typeIntoCell(grid, row, col, text)); }
    void leaveTo(int row) { grid.setCurrentIndex(at(row, 0)); }

    std::shared_ptr<ResultSet> rs;
    test::TestSeam seam;
    EditGrid grid;
};

} // namespace

TEST_F(PgEditGrid, AnotherUsersChangeIsNeverOverwritten)
{
    typeInto(0, 2, "11");
    other.execute("update item set qty = 12 where id = 1"); // the second user, in between
    leaveTo(2);
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().startsWith(QStringLiteral("该行已被其他用户修改或删除，未能保存。")));
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(grid.gridModel().pendingRow(), 0);
    EXPECT_EQ(grid.gridModel().data(at(0, 2)).toString(), "11");
    EXPECT_EQ(stored("select qty from item where id = 1"), "12");
    // Trying again is refused the same way; the edit stays.
    leaveTo(2);
    EXPECT_EQ(seam.messages.size(), 2u);
    EXPECT_EQ(stored("select qty from item where id = 1"), "12");
    EXPECT_EQ(grid.gridModel().pendingRow(), 0);

    // A change to another column of the row by the second user is refused too
    // (the row is found by its key and the original values of what changed).
    grid.gridModel().cancelRow();
    other.execute("update item set qty = 33 where id = 3");
    typeInto(2, 1, QStringLiteral("新名"));
    leaveTo(0);
    EXPECT_EQ(seam.messages.size(), 2u) << seam.lastText().toStdString();
    EXPECT_EQ(stored("select name || '/' || qty from item where id = 3"), QStringLiteral("新名/33"));

    // A row the second user deleted.
    other.execute("delete from item where id = 2");
    typeInto(1, 1, "x");
    leaveTo(0);
    ASSERT_EQ(seam.messages.size(), 3u);
    EXPECT_TRUE(seam.lastText().startsWith(QStringLiteral("该行已被其他用户修改或删除，未能保存。")));
    EXPECT_EQ(stored("select count(*) from item"), "2");
}

TEST_F(PgEditGrid, NullClearedAndRejectedValues)
{
    // Opening and leaving the editor of a Null cell keeps it Null.
    typeInto(1, 1, QString());
    EXPECT_EQ(grid.gridModel().pendingRow(), -1);
    leaveTo(0);
    EXPECT_EQ(stored("select coalesce(name, '<null>') from item where id = 2"), "<null>");

    // Typing into a Null text cell and erasing it writes the empty text, not Null.
    typeInto(1, 1, "x");
    typeInto(1, 1, "");
    leaveTo(0);
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(stored("select coalesce(name, '<null>') from item where id = 2"), "");

    // Clearing a number cell writes Null (a number has no empty text).
    typeInto(0, 2, "");
    leaveTo(2);
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(stored("select coalesce(qty::text, '<null>') from item where id = 1"), "<null>");

    // Ctrl+0 makes a text cell Null.
    grid.setCurrentIndex(at(2, 1));
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_0, Qt::ControlModifier);
    leaveTo(0);
    EXPECT_EQ(stored("select coalesce(name, '<null>') from item where id = 3"), "<null>");

    // A value the column's type rejects: the server's message, the edit kept, nothing written.
    typeInto(2, 2, "abc");
    leaveTo(0);
    ASSERT_EQ(seam.messages.size(), 1u);
    std::cout << "  rejected value: " << seam.lastText().toStdString() << "\n";
    EXPECT_TRUE(seam.lastText().contains("integer", Qt::CaseInsensitive)) << seam.lastText().toStdString();
    EXPECT_TRUE(seam.lastText().contains("abc")) << seam.lastText().toStdString();
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(grid.gridModel().pendingRow(), 2);
    EXPECT_EQ(grid.gridModel().data(at(2, 2)).toString(), "abc");
    EXPECT_EQ(stored("select qty from item where id = 3"), "30");
    EXPECT_FALSE(conn.isDropped());
    // Mended, it is written.
    typeInto(2, 2, "31");
    leaveTo(0);
    EXPECT_EQ(seam.messages.size(), 1u) << seam.lastText().toStdString();
    EXPECT_EQ(stored("select qty from item where id = 3"), "31");
}

namespace {

/// A PostgreSQL server of the test's own (initdb in a temporary folder, a
/// free port), so that it can be stopped and started again while the
/// shared test server keeps serving the other tests.
class OwnServer {
public:
    OwnServer()
    {
        const QString bin = qEnvironmentVariable("NORVANE_PG_BIN");
        if (bin.isEmpty() || !m_dir.isValid())
            return;
        m_bin = bin;
#ifdef _WIN32
        // The host's programs, through the host's shell (under Wine).
        if (test::runInHostShell(QStringLiteral("id -u")).output.trimmed() == QLatin1String("0")) {
            if (test::runInHostShell(QStringLiteral("chown postgres:postgres ") + test::shellQuoted(dir())).exitCode !=
                0)
                return;
            m_asPostgres = true;
        }
#else
        if (::geteuid() == 0) {
            const passwd *pw = ::getpwnam("postgres");
            if (!pw || ::chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0)
                return;
            m_asPostgres = true;
        }
#endif
        m_port = test::unusedLocalPort();
        if (m_port == 0)
            return;
        m_ok =
            run("initdb", {"-D", data(), "-A", "trust", "-U", "postgres", "-E", "UTF8", "--locale=C.UTF-8"}) && start();
    }
    ~OwnServer()
    {
        if (m_ok)
            run("pg_ctl", {"-D", data(), "-m", "immediate", "stop"});
    }
    bool ok() const
    {
        return m_ok;
    }
    QString odbcString(const QString &extra = {}) const
    {
        return QStringLiteral(
                   "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=postgres;Uid=postgres;Pwd=;%2")
            .arg(m_port)
            .arg(extra);
    }
    bool start()
    {
        return run("pg_ctl", {"-D", data(), "-o", QStringLiteral("-h 127.0.0.1 -p %1 -k %2").arg(m_port).arg(dir()),
                              "-l", dir() + QStringLiteral("/log"), "-w", "start"});
    }
    /// Stops at once, as a crash or a pulled cable would.
    bool stop()
    {
        return run("pg_ctl", {"-D", data(), "-m", "immediate", "-w", "stop"});
    }

private:
    /// The server's folder as the host's programs name it.
    QString dir() const
    {
#ifdef _WIN32
        return test::hostFileName(m_dir.path());
#else
        return m_dir.path();
#endif
    }
    QString data() const
    {
        return dir() + QStringLiteral("/data");
    }
    bool run(const QString &tool, const QStringList &args)
    {
#ifdef _WIN32
        QString command = m_asPostgres ? QStringLiteral("runuser -u postgres -- ") : QString();
        command += test::shellQuoted(m_bin + u'/' + tool);
        for (const QString &a : args)
            command += u' ' + test::shellQuoted(a);
        const test::HostShellRun r = test::runInHostShell(command, 60000);
        if (!r.finished || r.exitCode != 0) {
            std::cout << "  " << tool.toStdString() << " failed: " << r.output.toStdString() << "\n";
            return false;
        }
        return true;
#else
        QProcess p;
        const QString exe = QDir(m_bin).filePath(tool);
        if (m_asPostgres)
            p.start("runuser", QStringList{"-u", "postgres", "--", exe} + args);
        else
            p.start(exe, args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::cout << "  " << tool.toStdString() << " failed: " << p.readAllStandardError().toStdString() << "\n";
            return false;
        }
        return true;
#endif
    }

#ifdef _WIN32
    // In the host's /tmp: the server's user reaches it there.
    QTemporaryDir m_dir{QStringLiteral("Z:/tmp/faults-pg-XXXXXX")};
#else
    QTemporaryDir m_dir{QDir::tempPath() + "/faults-pg-XXXXXX"};
#endif
    QString m_bin;
    bool m_asPostgres = false;
    quint16 m_port = 0;
    bool m_ok = false;
};

} // namespace

/// The server of the test's own, stopped and started by the shared case
/// (ServerStopsCases.h): database postgres with table big, rows fetched in blocks.
/// At global scope: the shared case's test name carries the name of its fixture.
class PgServerStops : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        if (!test::hostShellThere())
            GTEST_SKIP() << "the server of its own is made, started and stopped with the host's initdb and pg_ctl, "
                            "which a Windows program runs only under Wine";
#endif
        if (test::postgresOdbcString().isEmpty() || qEnvironmentVariable("NORVANE_PG_BIN").isEmpty())
            GTEST_SKIP() << "NORVANE_PG_PORT/NORVANE_PG_BIN are not set: no PostgreSQL test server";
        server = std::make_unique<OwnServer>();
        ASSERT_TRUE(server->ok());
        conn.open(server->odbcString(QStringLiteral("UseDeclareFetch=1;Fetch=200;")));
        conn.execute("create table big (id int primary key, txt varchar(40))");
        conn.execute("insert into big select g, md5(g::text) from generate_series(1, 20000) g");
    }
    void TearDown() override
    {
        conn.close();
    }

    static constexpr int bigRows = 20000;
    bool stopServer()
    {
        return server->stop();
    }
    bool startServer()
    {
        return server->start();
    }

    std::unique_ptr<OwnServer> server;
    Connection conn;
};

namespace nv::test {
INSTANTIATE_TYPED_TEST_SUITE_P(Postgres, ServerStops, PgServerStops);
} // namespace nv::test
