/*
 * Gives a test suite one database on the TDS server, kept in a file-level state that the static
 * methods share. create() opens a connection on master, makes the database through it and opens a
 * second connection inside it; drop() closes the second and removes the database through the
 * first. A DbError during set-up is kept as text for setUpError(). Two retry loops wait out errors
 * that pass with time.
 */
#include "TdsFixture.h"
#include "support/TestEnv.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"

#include <QCoreApplication>
#include <QThread>

namespace nv::test {

namespace {

struct State {
    QString database;
    Connection admin;
    Connection conn;
    bool peer = false;
    QString error; // why the database could not be made
};

// Babelfish answers catalog changes made at the same moment by other
// sessions (databases of suites starting side by side) with this error;
// the statement is tried again.
void executeRetried(Connection &c, const QString &sql)
{
    for (int attempt = 0;; ++attempt) {
        try {
            executeScript(c, sql);
            return;
        } catch (const DbError &e) {
            // Attempts 0 to 49 are followed by pauses growing from 50 to 540 ms, about 15 s in
            // all; the 51st failure, or a different error at once, goes to the caller.
            if (attempt >= 50 || !e.description().contains(QLatin1String("concurrently")))
                throw;
            QThread::msleep(50 + 10 * attempt);
        }
    }
}

std::unique_ptr<State> s_state;

} // namespace

QString TdsDatabase::uniqueName(const QString &stem)
{
    return QStringLiteral("%1_%2").arg(stem).arg(QCoreApplication::applicationPid());
}

void TdsDatabase::create()
{
    s_state.reset();
    if (!tdsMissingReason().isEmpty())
        return;
    auto state = std::make_unique<State>();
    const ::testing::TestSuite *suite = ::testing::UnitTest::GetInstance()->current_test_suite();
    const QString name = suite ? QString::fromLatin1(suite->name()) : QStringLiteral("suite");
    // Hashing the suite name gives a plain identifier, which the statements below need as they
    // insert it without brackets: hash 1a2b in process 4711 gives nv_1a2b_4711.
    state->database = uniqueName(QStringLiteral("nv_%1").arg(qHash(name), 0, 16));
    try {
        state->admin.open(tdsServer().catalogString(QStringLiteral("master")));
        executeRetried(state->admin,
                       QStringLiteral("if db_id('%1') is not null drop database %1").arg(state->database));
        executeRetried(state->admin, QStringLiteral("create database %1").arg(state->database));
        state->conn.open(tdsServer().accountString(state->database));
        state->peer = isBabelfish(state->conn);
    } catch (const DbError &e) {
        // Reported by each test (a failure here would have the tests reported as skipped).
        state->error = QStringLiteral("setting up database %1: %2").arg(state->database, e.description());
    }
    // Stored after a failure too: setUpError() reads the text, and drop() can still remove a
    // database made before a later step failed.
    s_state = std::move(state);
}

void TdsDatabase::drop()
{
    if (!s_state)
        return;
    // The suite's own session must end before the drop, and the state must outlive dropDatabase(),
    // which uses its admin connection.
    s_state->conn.close();
    dropDatabase(s_state->database);
    s_state.reset();
}

bool TdsDatabase::ready()
{
    return s_state && s_state->conn.state() == 1;
}

QString TdsDatabase::setUpError()
{
    return !s_state ? QStringLiteral("no suite database") : s_state->error;
}

QString TdsDatabase::database()
{
    return s_state ? s_state->database : QString();
}
Connection &TdsDatabase::conn()
{
    return s_state->conn;
}
Connection &TdsDatabase::admin()
{
    return s_state->admin;
}
bool TdsDatabase::onPeer()
{
    return s_state && s_state->peer;
}

void TdsDatabase::exec(const QStringList &statements)
{
    for (const QString &sql : statements) {
        try {
            executeScript(conn(), sql);
        } catch (const DbError &e) {
            // FAIL() returns from exec() only: the remaining statements are skipped, but the
            // calling test runs on unless it checks for the fatal failure.
            FAIL() << sql.toStdString() << ": " << e.description().toStdString();
        }
    }
}

QString TdsDatabase::scalar(const QString &sql)
{
    try {
        Connection c;
        c.open(tdsServer().accountString(database()));
        ResultSet rs;
        rs.open(sql, &c);
        if (rs.recordCount() == 0 || rs.fieldCount() == 0)
            return QStringLiteral("<none>");
        return rs.isNullAt(0, 0) ? QStringLiteral("<null>") : rs.textAt(0, 0);
    } catch (const DbError &e) {
        return QStringLiteral("error: ") + e.description();
    }
}

void TdsDatabase::createDatabase(const QString &name)
{
    executeRetried(admin(), QStringLiteral("create database %1").arg(name));
}

void TdsDatabase::dropDatabase(const QString &name)
{
    if (!s_state || s_state->admin.state() != 1)
        return;
    // A session just closed may still be ending on the server: try again for a while.
    for (int attempt = 0;; ++attempt) {
        try {
            executeRetried(s_state->admin, QStringLiteral("if db_id('%1') is not null drop database %1").arg(name));
            return;
        } catch (const DbError &e) {
            // Only "in use" is waited out, with 300 pauses of 100 ms, about 30 s; other errors are
            // recorded as a nonfatal failure and not thrown, so drop() still resets the state.
            if (attempt >= 300 || !e.description().contains(QLatin1String("in use"))) {
                ADD_FAILURE() << "dropping database " << name.toStdString() << ": " << e.description().toStdString();
                return;
            }
            QThread::msleep(100);
        }
    }
}

} // namespace nv::test
