#include "db/Connection.h"

#include "db/AccessImport.h"
#include "db/CellStore.h"
#include "db/ConnectionString.h"
#include "db/DbError.h"
#include "db/DbTypes.h"
#include "db/FileIdentity.h"
#include "db/OdbcApi.h"
#include "db/ResultSet.h"
#include "db/ServerLink.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <optional>

namespace nv {

namespace {

QString nextQtName()
{
    // Qt keeps connection names for the whole process, and several connection threads may ask at
    // once, hence the atomic counter.
    static std::atomic<quint64> counter{0};
    return QStringLiteral("nv-connection-%1").arg(++counter);
}

// The server behind an open ODBC connection: its SQL and major version.
void readServer(const QSqlDatabase &db, SqlDialect &dialect, int &version)
{
    // These values stand when the ODBC functions or the handle are not available, and the dialect
    // also when the server's name matches neither test below.
    dialect = SqlDialect::Ansi;
    version = 0;
    void *dbc = odbc::connectionHandle(db);
    if (!odbc::api().ok || !dbc)
        return;
    const QString name = odbc::infoText(dbc, SQL_DBMS_NAME);
    if (name.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
        dialect = SqlDialect::TSql;
    else if (name.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        dialect = SqlDialect::Postgres;
    // Only the part before the first dot counts: "16.00.1000" gives 16, and text that is not a
    // number gives 0.
    version = odbc::infoText(dbc, SQL_DBMS_VER).section(u'.', 0, 0).toInt();
}

// On a connection's thread: its database closed and forgotten, and nothing
// of it left to cancel.
void closeDatabase(const QString &name)
{
    if (CancelPoint *point = CancelPoint::current()) {
        point->setLink({});
        point->setSqlite(nullptr);
    }
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Work other than a load that was given up on (where a link cannot be cut,
// see ServerLink): a write left behind commits nothing unless it had begun
// to commit before the cancel (DbJob::enterCommit).
DbError givenUpError(const DbJob &job)
{
    const QString reconnect = QStringLiteral("与服务器的连接已断开，下一次操作时会重新连接。");
    if (job.kind() != JobKind::Write)
        return DbError(QStringLiteral("操作已取消，但服务器没有回答，不能确定语句是否已经执行。") + reconnect);
    if (job.commitEntered())
        return DbError(QStringLiteral("取消时修改正在提交，服务器没有回答，不能确定修改是否已经保存。"
                                      "请在服务器恢复后刷新，核对这一行。") +
                           reconnect,
                       WriteOutcomeUnknownState);
    const QString why = job.timedOut()
                            ? QStringLiteral("服务器 %1 秒没有回答，写入已取消，").arg((job.timeoutMs() + 999) / 1000)
                            : QStringLiteral("写入已取消，");
    return DbError(why + QStringLiteral("修改没有保存（所填的内容仍保留着，可以再保存一次）。") + reconnect +
                   QStringLiteral("\r\n服务器没有回答取消。"));
}

} // namespace

DbError dbErrorFrom(const QSqlError &e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error.");
    return DbError(text, e.nativeErrorCode());
}

Connection::Connection() = default;

Connection::~Connection()
{
    close();
    m_worker.reset();  // the thread ends with it
    m_retired.clear(); // those still held by a server that does not answer end by themselves
}

void Connection::call(const std::function<void()> &work, JobKind kind, const QString &what, WaitHooks hooks)
{
    if (onConnectionThread()) {
        work();
        return;
    }
    // The rows of a load given up on come back through load() only.
    if (run(work, kind, what, std::move(hooks)))
        throw DbError(QStringLiteral("读取已取消。"));
}

std::optional<GivenUpLoad> Connection::load(const std::function<void()> &work, const QString &what, WaitHooks hooks)
{
    if (onConnectionThread()) {
        work();
        return std::nullopt;
    }
    return run(work, JobKind::Load, what, std::move(hooks));
}

std::optional<GivenUpLoad> Connection::run(const std::function<void()> &work, JobKind kind, const QString &what,
                                           WaitHooks hooks)
{
    leaveGivenUpLoad();
    if (!m_worker)
        m_worker = std::make_unique<DbWorker>();
    auto job = std::make_shared<DbJob>(work, kind, what, m_worker->cancelPoint());
    if (kind == JobKind::Write)
        job->setTimeoutMs(writeTimeoutMs());
    job->hooks() = std::move(hooks);
    std::shared_ptr<DbJob> outer = std::exchange(m_running, job);
    m_worker->post(job);
    waitForJob(*job);
    m_running = std::move(outer);
    if (!job->isDone()) {
        if (job->giveUp()) {
            if (kind == JobKind::Load) {
                // The rows so far are the result, at once; the statement's
                // cancel goes on on the thread, which the next statement
                // leaves to it if it still holds it (leaveGivenUpLoad).
                GivenUpLoad given;
                given.cells = job->rowsSoFar(&given.fields);
                given.rows = given.cells ? given.cells->rowCount() : 0;
                return given;
            }
            retireWorker();
            throw givenUpError(*job);
        }
        job->waitDone(std::chrono::hours(24 * 365)); // it was handing its result over
    }
    // A link cut to stop the work is gone: the next statement opens it again.
    if (job->linkCut() && m_backend == Backend::Odbc)
        m_dropped = true;
    if (!job->error())
        return std::nullopt;
    if (kind != JobKind::Write || !job->cancelRequested())
        std::rethrow_exception(job->error());
    try {
        std::rethrow_exception(job->error());
    } catch (const DbError &e) {
        if (e.sqlState() == WriteOutcomeUnknownState)
            throw;
        const QString why =
            job->timedOut() ? QStringLiteral("服务器 %1 秒没有回答，写入已取消，").arg((job->timeoutMs() + 999) / 1000)
                            : QStringLiteral("写入已取消，");
        throw DbError(
            why + QStringLiteral("修改没有保存（所填的内容仍保留着，可以再保存一次）。") +
                (job->linkCut() ? QStringLiteral("与服务器的连接已断开，下一次操作时会重新连接。") : QString()) +
                QStringLiteral("\r\n") + e.description(),
            e.sqlState());
    }
}

void Connection::leaveGivenUpLoad()
{
    // The statement of a load given up on has mostly stopped by now, and
    // its thread goes on with the next statement; one that still holds it
    // (a server that does not answer) is left to it.
    if (m_worker && m_worker->isStuck())
        retireWorker();
}

void Connection::retireWorker()
{
    // The thread stays with the statement its server does not answer and
    // closes its database once the statement lets it go; the connection
    // goes on with a thread and a database of its own, opened before the
    // next statement.
    const QString name = std::exchange(m_qtName, QString());
    // The close waits in the queue behind the stuck statement. It captures the name by value and
    // not this, so it does not depend on the Connection still existing when it runs.
    m_worker->post(std::make_shared<DbJob>([name] { closeDatabase(name); }, JobKind::Read, QString(), nullptr));
    m_retired.push_back(std::move(m_worker));
    // Those whose statement has let them go end now.
    m_retired.erase(std::remove_if(m_retired.begin(), m_retired.end(),
                                   [](const std::unique_ptr<DbWorker> &w) { return !w->isStuck(); }),
                    m_retired.end());
    // With no file noted, the file checks are off until openHere() notes it again.
    m_file.clear();
    m_writesRefused = false;
    m_dropped = true;
}

void Connection::cancelRunning()
{
    if (m_running)
        m_running->cancel();
}

void Connection::open(const QString &connectionString, const QString &, const QString &, int)
{
    if (!connectionString.isEmpty())
        m_connectionString = connectionString;
    call([this] { openHere(); }, JobKind::Read, QStringLiteral("正在连接数据库……"));
}

void Connection::openHere()
{
    closeHandle();
    const ConnectionTarget target = mapConnectionString(m_connectionString);
    const QString name = nextQtName();
    bool ok = false;
    QString readOnlyReason;
    QSqlError failure;
    {
        QSqlDatabase db;
        if (target.backend == Backend::Sqlite) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            if (target.accessFile) {
                db.setDatabaseName(QStringLiteral(":memory:"));
            } else {
                // Never create a missing file: it was checked, and a vanished one fails here.
                if (!QFileInfo(target.sqliteFile).isFile()) {
                    db = QSqlDatabase();
                    QSqlDatabase::removeDatabase(name);
                    throw DbError(QStringLiteral("database does not exist: '%1'").arg(target.sqliteFile));
                }
                db.setDatabaseName(target.sqliteFile);
                db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            }
        } else if (target.backend == Backend::Odbc) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            db.setDatabaseName(target.odbcString);
            db.setConnectOptions(QStringLiteral("SQL_ATTR_ODBC_VERSION=SQL_OV_ODBC3;SQL_ATTR_LOGIN_TIMEOUT=%1")
                                     .arg(target.loginTimeoutSeconds));
        }
        std::optional<ServerLink::OpenWatch> watch;
        if (target.backend == Backend::Odbc)
            watch.emplace();
        ok = db.isValid() && db.open();
        if (ok && watch && CancelPoint::current())
            CancelPoint::current()->setLink(watch->link());
        if (ok && target.backend == Backend::Sqlite && CancelPoint::current() && db.driver()) {
            const QVariant h = db.driver()->handle();
            if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
                CancelPoint::current()->setSqlite(*static_cast<void *const *>(h.constData()));
        }
        if (!ok)
            failure =
                db.isValid() ? db.lastError() : QSqlError(QStringLiteral("The database driver is not available."));
        if (ok && target.accessFile) {
            try {
                importAccessDatabase(target.sqliteFile, db);
                QSqlQuery(QStringLiteral("PRAGMA query_only=1"), db);
            } catch (...) {
                db.close();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                throw;
            }
            readOnlyReason = QStringLiteral("词典文件“%1”是 Access 数据库，只能读取，所做的修改无法保存。"
                                            "请用随程序提供的 norvane-dict 工具把它转换为 SQLite 词典文件，"
                                            "再在 Server.INI 中改用转换后的文件。")
                                 .arg(QFileInfo(target.sqliteFile).fileName());
        }
    }
    if (!ok) {
        QSqlDatabase::removeDatabase(name);
        throw dbErrorFrom(failure);
    }
    m_qtName = name;
    m_backend = target.backend;
    m_dialect = SqlDialect::Sqlite;
    m_serverVersion = 0;
    if (target.backend == Backend::Odbc)
        readServer(database(), m_dialect, m_serverVersion);
    m_readOnly = target.accessFile;
    m_readOnlyReason = readOnlyReason;
    m_dropped = false;
    m_file.clear();
    m_fileDevice = m_fileInode = 0;
    m_writesRefused = false;
    if (target.backend == Backend::Sqlite && !target.accessFile)
        if (const FileIdentity id = fileIdentity(target.sqliteFile); id.exists) {
            m_file = target.sqliteFile;
            m_fileDevice = id.device;
            m_fileInode = id.index;
        }
}

QString Connection::fileChangeReason() const
{
    if (m_file.isEmpty() || m_qtName.isEmpty())
        return {};
    const QString name = QFileInfo(m_file).fileName();
    const FileIdentity id = fileIdentity(m_file);
    if (!id.exists || !id.regular || id.device != m_fileDevice || id.index != m_fileInode)
        return QStringLiteral("数据库文件“%1”在程序运行时已被删除、移走或替换，所做的修改无法保存。"
                              "请放回原来的文件并重新注册后再修改。")
            .arg(name);
    // Read-only by the user's choice: no write permission left for anyone
    // (Windows: the read-only attribute), or none for this user (the
    // superuser is never refused by the system).
    if (id.readOnly || !QFileInfo(m_file).isWritable())
        return QStringLiteral("数据库文件“%1”已被设为只读，所做的修改无法保存。").arg(name);
    return {};
}

bool Connection::isReadOnly() const
{
    if (m_readOnly)
        return true;
    const bool changed = !fileChangeReason().isEmpty();
    // Asking also acts: SQLite's own refusal of changes is brought into line with the state just
    // found.
    refuseWrites(changed);
    return changed;
}

void Connection::guardFile() const
{
    refuseWrites(!fileChangeReason().isEmpty());
}

void Connection::refuseWrites(bool refuse) const
{
    // Only a change of state runs a statement, so the usual check before a statement costs no trip
    // to the worker thread.
    if (m_file.isEmpty() || m_qtName.isEmpty() || refuse == m_writesRefused)
        return;
    const_cast<Connection *>(this)->call([this, refuse] {
        QSqlQuery q(database());
        if (q.exec(refuse ? QStringLiteral("PRAGMA query_only=1") : QStringLiteral("PRAGMA query_only=0")))
            m_writesRefused = refuse;
    });
}

QString Connection::readOnlyReason() const
{
    if (m_readOnly)
        return m_readOnlyReason;
    return fileChangeReason();
}

void Connection::requireOneStatement(const QString &sql, Backend backend, SqlDialect dialect)
{
    const StatementReader reader = backend == Backend::Sqlite        ? StatementReader::Sqlite
                                   : dialect == SqlDialect::TSql     ? StatementReader::TSql
                                   : dialect == SqlDialect::Postgres ? StatementReader::Postgres
                                                                     : StatementReader::Any;
    const qsizetype at = secondStatementAt(sql, reader);
    if (at < 0)
        return;
    constexpr qsizetype shown = 40;
    QString from = sql.mid(at, shown).simplified();
    if (sql.size() - at > shown)
        from += QStringLiteral("……");
    throw DbError(QStringLiteral("要执行的语句中含有不止一条语句（第二条从“%1”开始），为安全起见没有执行任何语句。"
                                 "请检查数据表名、字段名和过滤条件。")
                      .arg(from));
}

int Connection::execute(const QString &sql, int)
{
    // A statement without rows changes the database: not into a file that is gone.
    if (const QString why = fileChangeReason(); !why.isEmpty())
        throw DbError(why);
    ResultSet rs; // refuses more than one statement
    rs.open(sql, this);
    const int n = rs.rowsAffected();
    rs.close();
    return n;
}

void Connection::close()
{
    // Without a worker there is no open database to close.
    if (m_worker)
        call([this] { closeHandle(); });
    // A connection closed on purpose must not be opened again by reopenIfDropped().
    m_dropped = false;
}

void Connection::closeHandle()
{
    if (m_qtName.isEmpty())
        return;
    // The name is emptied as it is handed over, so a second call finds nothing to do. The
    // connection string and m_dropped are left alone, because reopen() relies on them.
    closeDatabase(std::exchange(m_qtName, QString()));
    m_backend = Backend::None;
    m_readOnly = false;
    m_readOnlyReason.clear();
    m_file.clear();
}

int Connection::state() const
{
    return m_qtName.isEmpty() ? 0 : 1;
}

QSqlDatabase Connection::database() const
{
    Q_ASSERT_X(m_qtName.isEmpty() || onConnectionThread(), "Connection::database",
               "the database is used on the connection's own thread only");
    // The false matters: a look-up must not open a closed database behind the caller's back. A
    // closed connection yields an invalid QSqlDatabase.
    return m_qtName.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_qtName, false);
}

void Connection::reopen()
{
    // Closing and opening form one job, so no other work can run on the thread between them.
    call([this] {
        closeHandle();
        m_dropped = true; // until the open succeeds
        openHere();
    });
}

bool Connection::isConnectionLost(const DbError &e)
{
    // 08xxx: connection exceptions (08S01 communication link failure, 08003
    // not open); 57P01..57P03: the PostgreSQL server is shutting down or
    // ended the session. psqlODBC and FreeTDS report a dead socket with
    // their own words and sometimes without a state.
    const QString &state = e.sqlState();
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return true;
    static const char *const words[] = {
        "connection dead", "server closed the connection", "no connection to the server", "terminating connection",
        "could not send data to server", "could not receive data from server", "connection not open",
        "communication link failure", "connection is broken", "lost connection", "connection has been lost",
        "the connection lost",
        // FreeTDS, whose state for these is 01000 or none
        "unexpected eof from the server", "read from the server failed", "write to the server failed"};
    const QString &text = e.description();
    for (const char *w : words)
        if (text.contains(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    return false;
}

bool Connection::noteFailure(const DbError &e)
{
    // A SQLite database has no link to lose, so its errors never mark the connection, whatever
    // their text says.
    if (m_backend != Backend::Odbc || !isConnectionLost(e))
        return false;
    m_dropped = true;
    return true;
}

void Connection::reopenIfDropped()
{
    if (!onConnectionThread())
        leaveGivenUpLoad();
    if (m_dropped && !m_connectionString.isEmpty())
        reopen();
}

} // namespace nv
