#pragma once

#include "db/DbJob.h"
#include "db/SqlNames.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace nv {

class DbError;

enum class Backend { None, Sqlite, Odbc };

/// The state of the error of a write whose commit was under way when it was
/// cut off: whether the server has the change is not known.
inline const QString WriteOutcomeUnknownState = QStringLiteral("NV001");

/// A database connection opened from one of the program's connection
/// strings (see ConnectionString.h for how a string becomes a backend).
/// Every failing operation throws DbError with the driver's description.
/// Result sets opened on it refer to it: keep it open while they are used.
///
/// The database is reached from a thread of the connection's own (the
/// drivers want one connection per thread): every statement runs there,
/// while the calling thread waits for it with its event loop turning
/// (waitForJob), so windows repaint and a cancel gets through at any time.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    /// Opens with the given string, or with connectionString() when it is
    /// empty. user/password/options are accepted for the callers' sake and
    /// ignored: the string carries the credentials.
    /// \throws DbError
    void open(const QString &connectionString = {}, const QString &user = {}, const QString &password = {},
              int options = -1);
    void setConnectionString(const QString &s) { m_connectionString = s; }
    const QString &connectionString() const { return m_connectionString; }

    /// Runs a statement that returns no rows; returns the number of rows it changed (-1 when unknown).
    /// On a read-only database a change fails with readOnlyReason(). The
    /// program's own statements only: a text holding more than one is
    /// refused (requireOneStatement).
    /// \throws DbError
    int execute(const QString &sql, int options = -1);

    /// Refuses a text that the program built when it holds more than one
    /// statement (secondStatementAt, as the back end reads it; any reading
    /// counts when it is not known): a name or a condition that carried a
    /// ";" or a statement of its own. Nothing has been sent when it throws.
    /// Only the user's script runs as typed (ResultSet::openScript).
    /// \throws DbError
    static void requireOneStatement(const QString &sql, Backend backend = Backend::None,
                                    SqlDialect dialect = SqlDialect::Ansi);
    /// The same as this connection's server reads the text.
    void requireOneStatementHere(const QString &sql) const { requireOneStatement(sql, backend(), m_dialect); }

    void close();
    /// 1 while open, 0 when closed.
    int state() const;

    Backend backend() const { return m_backend; }
    /// The SQL of the database behind it (told by the server's name for
    /// ODBC), for the names and literals the program writes itself.
    SqlDialect dialect() const { return m_dialect; }
    /// The major version of the database server as it reports it (ODBC
    /// SQL_DBMS_VER: 8 for SQL Server 2000, 16 for 2022); 0 when unknown.
    int serverVersion() const { return m_serverVersion; }
    /// True for a database served from a read-only copy (an Access dictionary),
    /// and for a database file that since it was opened has been removed,
    /// moved away or replaced, or made read-only (no write permission left):
    /// a change would go to a file nobody opens again, or against the
    /// user's wish. Looked at anew on every call (see guardFile()).
    bool isReadOnly() const;
    /// Why the database is read-only, for the user.
    QString readOnlyReason() const;

    /// The Qt connection underneath (valid while open), on the connection's
    /// own thread only: inside work given to call().
    QSqlDatabase database() const;

    /// Runs work on the connection's thread and waits for it (see
    /// waitForJob); rethrows what it threw. Work that is already on that
    /// thread runs at once. A write gets the write time limit. When the
    /// link to the server had to be cut to stop the work, the connection is
    /// marked dropped (opened again before the next statement).
    void call(const std::function<void()> &work, JobKind kind = JobKind::Read, const QString &what = {},
              WaitHooks hooks = {});
    /// The same for a load (JobKind::Load), which a cancel gives up on at
    /// once: then the rows it had read are returned and the work goes on
    /// without its caller (it touches nothing of the caller's any more).
    std::optional<GivenUpLoad> load(const std::function<void()> &work, const QString &what = {}, WaitHooks hooks = {});
    /// From the thread that waits: stops the work running now (nothing when there is none).
    void cancelRunning();
    /// True on the connection's own thread.
    bool onConnectionThread() const { return m_worker && m_worker->isWorkerThread(); }

    /// Reopens a connection that the server dropped, with the same string.
    /// A failed reopen leaves it closed and still marked dropped.
    /// \throws DbError
    void reopen();

    /// True after a failure that says the server dropped the connection
    /// (noteFailure), until it is open again. The next statement opens it
    /// again first (reopenIfDropped): nothing that failed is run again.
    bool isDropped() const { return m_dropped; }
    /// Marks the connection dropped when the error says the link to the
    /// server is gone. Returns whether it did.
    bool noteFailure(const DbError &error);
    /// Before a statement: reopens a connection marked dropped.
    /// \throws DbError when the server cannot be reached
    void reopenIfDropped();
    /// Whether the error says the link to the server is gone: an ODBC
    /// SQLSTATE of class 08, or the driver's words for a dead connection.
    static bool isConnectionLost(const DbError &error);

    /// Before a statement on a database file: while the file has gone, been
    /// replaced or made read-only, the connection itself refuses every
    /// change (so that no statement writes into a file nobody opens again);
    /// once it is writable again, changes are let through again.
    void guardFile() const;

private:
    void openHere();
    void closeHandle();
    std::optional<GivenUpLoad> run(const std::function<void()> &work, JobKind kind, const QString &what,
                                   WaitHooks hooks);
    /// Work given up on: its thread is left to it, and the connection opens
    /// afresh on a thread of its own before its next statement.
    void retireWorker();
    /// Before a statement: the thread still held by a load given up on is left to it.
    void leaveGivenUpLoad();
    /// For an opened database file: why it can no longer be written to; empty while it can.
    QString fileChangeReason() const;
    /// Makes the connection refuse changes, or let them through again.
    void refuseWrites(bool refuse) const;

    QString m_connectionString;
    QString m_qtName;
    Backend m_backend = Backend::None;
    SqlDialect m_dialect = SqlDialect::Sqlite;
    int m_serverVersion = 0;
    bool m_readOnly = false;
    QString m_readOnlyReason;
    bool m_dropped = false;
    // The database file as opened (SQLite files only): path and identity.
    QString m_file;
    quint64 m_fileDevice = 0, m_fileInode = 0;
    mutable bool m_writesRefused = false; // guardFile() has made the connection refuse changes
    std::unique_ptr<DbWorker> m_worker;
    std::vector<std::unique_ptr<DbWorker>> m_retired; // threads left to a statement nobody waits for
    std::shared_ptr<DbJob> m_running;                 // the work the calling thread waits for
};

} // namespace nv
