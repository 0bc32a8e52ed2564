#pragma once

#include "db/ServerLink.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nv {

class CellStore;
class DbJob;
struct FieldInfo;

/// What runs on a connection's thread now, as another thread can stop it:
/// the SQLite handle (sqlite3_interrupt), the ODBC statements being executed
/// (SQLCancel, the one call ODBC lets another thread make) and the link to
/// the server, cut when the server does not answer the cancel (a stopped
/// server process never does) where the system lets it (ServerLink).
class CancelPoint {
public:
    /// The point of the calling thread (a connection's worker); null elsewhere.
    static CancelPoint *current();
    static void setCurrent(CancelPoint *p);

    void setSqlite(void *handle);
    void setLink(ServerLink link);
    void enterStatement(void *hstmt);
    /// False when a cancel stuck in the driver holds the statement (it must not be freed then).
    bool leaveStatement(void *hstmt);

    /// From any thread: asks what runs now to stop (SQLite interrupt, SQLCancel).
    void interrupt();
    /// From any thread: shuts the link to the server down, so that every call
    /// waiting on it returns at once (the connection is lost with it); nothing
    /// where links cannot be cut (ServerLink::canCut).
    void cutLink();

private:
    mutable std::mutex m_mutex; // held while a cancel is in the driver
    mutable std::mutex m_socketMutex;
    void *m_sqlite = nullptr;
    std::vector<void *> m_statements;
    ServerLink m_link;
};

/// What a job is. A load is a read whose caller keeps the rows read so far
/// when it is stopped: when its statement does not stop in time (a server
/// that does not answer), the caller stops waiting for it and the thread is
/// left to it (the connection goes on with a fresh one). A write gets the
/// write time limit and, when it does not stop, its link is cut (so that
/// nothing of it is committed later). Cutting a link under a fetch is what
/// psqlODBC cannot take (it crashes on a message cut in the middle), which
/// is why loads are given up on instead. Where links cannot be cut
/// (Windows), work that allows it (allowGiveUp) is given up on as loads
/// are, and a write left that way checks for the cancel before it commits.
enum class JobKind { Read, Load, Write };

/// What the thread that waits for a job does meanwhile, besides keeping its
/// windows painted: a tick now and then (e.g. to show the rows read so far),
/// whether the waiting needs its progress window, and which objects keep
/// taking user input (all others are kept from it, so that nothing else can
/// start while the job runs).
struct WaitHooks {
    std::function<void(const DbJob &)> tick;
    /// False while the caller shows the job's progress itself.
    std::function<bool()> needsProgressWindow;
    std::vector<QPointer<QObject>> inputTo;
};

/// One piece of database work, run on a connection's thread while the
/// thread that asked for it waits (the waiter keeps its event loop turning,
/// see DbWaiter). Cancel stops it: the statement is interrupted, and when it
/// has not stopped after a moment the link to the server is cut (or the job
/// given up on, see JobKind).
class DbJob : public std::enable_shared_from_this<DbJob> {
public:
    DbJob(std::function<void()> work, JobKind kind, QString what, std::shared_ptr<CancelPoint> point);

    JobKind kind() const { return m_kind; }
    const QString &what() const { return m_what; }
    /// A write that gets no answer in this many ms is cancelled (0: never).
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    WaitHooks &hooks() { return m_hooks; }

    /// On the connection's thread.
    void run();
    bool isDone() const { return m_done.load(std::memory_order_acquire); }
    /// Blocks the calling thread until the job is done or ms have passed.
    bool waitDone(std::chrono::milliseconds ms) const;
    /// Called once when the job is done or may be given up on (or at once
    /// when it is so already), on whichever thread that happens.
    void setOnDone(std::function<void()> f);
    /// Done, or a load whose statement did not stop after a cancel: the waiter may return.
    bool isSettled() const { return isDone() || m_giveUp.load(std::memory_order_acquire); }
    bool waitSettled(std::chrono::milliseconds ms) const;

    bool isAbandoned() const { return m_abandoned.load(std::memory_order_acquire); }
    /// Whether the job on the calling thread was given up on.
    static bool currentAbandoned();
    /// Held while the job calls the caller's hooks or hands its result
    /// over: tryAbandon() waits for it.
    std::mutex &hookMutex() { return m_hookMutex; }
    /// On the worker, with hookMutex held, before the job writes its result
    /// into the caller's objects: false when it was given up on (it writes
    /// nothing then); once true, the caller waits for the job instead.
    bool deliver()
    {
        if (isAbandoned())
            return false;
        m_delivered = true;
        return true;
    }
    /// The thread that waited gives the job up, unless it has begun to
    /// deliver (false then): from now on the job calls no hook of the
    /// caller's (the progress given to a read) and touches nothing of the
    /// caller's when it comes back (see currentAbandoned).
    bool tryAbandon();

    /// On the worker: from now on the work touches nothing of the caller's
    /// once the caller gave it up (it asks deliver() before it hands anything
    /// over), so where links cannot be cut a cancel that its server does not
    /// answer gives it up instead of waiting for the driver. Loads always may
    /// be given up on.
    void allowGiveUp() { m_mayGiveUp.store(true, std::memory_order_release); }
    /// On the worker, a write just before it commits (or before a statement
    /// that commits by itself): false when the job was cancelled, and then it
    /// must roll back (nothing of it is committed later, not even by a thread
    /// given up on whose server answers late). Once true, a cancel that gives
    /// the job up tells its caller that whether the change was saved is not
    /// known (commitEntered).
    bool enterCommit();
    bool commitEntered() const;
    /// enterCommit() of the job on the calling thread; true without one.
    static bool enterCommitCurrent();

    /// The rows of a read as they come (set by the reader on the worker, the
    /// first result's only): the caller may show them while the read goes on
    /// (rowCount of the store grows as they come) and keeps them when it
    /// gives the load up.
    void setRows(std::shared_ptr<const std::vector<FieldInfo>> fields, std::shared_ptr<const CellStore> cells);
    std::shared_ptr<const CellStore> rowsSoFar(std::shared_ptr<const std::vector<FieldInfo>> *fields = nullptr) const;

    /// From any thread: stop the job (once; later calls do nothing).
    void cancel();
    /// The same for a write that got no answer in time.
    void timeOut();
    bool cancelRequested() const { return m_cancel.load(std::memory_order_acquire); }
    bool timedOut() const { return m_timedOut.load(std::memory_order_acquire); }
    /// The link to the server was cut to stop it.
    bool linkCut() const { return m_cut.load(std::memory_order_acquire); }
    /// The job's exception, if it ended with one.
    std::exception_ptr error() const { return m_error; }

    /// Rows read so far (set by the reader).
    std::atomic<qint64> rows{0};
    /// Milliseconds the worker has after a cancel before the link is cut.
    static constexpr int CutAfterMs = 300;

    /// The job running on the calling thread, if any.
    static DbJob *current();
    /// Whether the job on the calling thread was asked to stop.
    static bool currentCancelled();

private:
    std::function<void()> m_work;
    JobKind m_kind;
    QString m_what;
    std::shared_ptr<CancelPoint> m_point;
    int m_timeoutMs = 0;
    WaitHooks m_hooks;
    std::exception_ptr m_error;
    std::atomic<bool> m_done{false}, m_cancel{false}, m_timedOut{false}, m_cut{false}, m_giveUp{false},
        m_abandoned{false}, m_mayGiveUp{false};
    mutable std::mutex m_commitMutex; // orders a cancel against the entry into a commit
    bool m_committing = false;        // under m_commitMutex
    std::mutex m_hookMutex;
    bool m_delivered = false; // under m_hookMutex
    std::shared_ptr<const std::vector<FieldInfo>> m_fields;
    std::shared_ptr<const CellStore> m_cells;
    void wake();
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_doneCv;
    std::function<void()> m_onDone;
};

/// A load given up on while its server did not answer (see JobKind::Load):
/// the caller takes the rows read so far from the job.
class GivenUpLoad : public std::exception {
public:
    explicit GivenUpLoad(std::shared_ptr<DbJob> job) : m_job(std::move(job)) {}
    const DbJob &job() const { return *m_job; }
    const char *what() const noexcept override { return "load given up"; }

private:
    std::shared_ptr<DbJob> m_job;
};

/// A thread that runs the jobs of one connection, in order. Destroyed while
/// a job that was given up on still runs, it leaves the thread to finish
/// that job and what was posted after it, and end by itself.
class DbWorker {
public:
    DbWorker();
    ~DbWorker();
    DbWorker(const DbWorker &) = delete;
    DbWorker &operator=(const DbWorker &) = delete;

    void post(std::shared_ptr<DbJob> job);
    bool isWorkerThread() const { return std::this_thread::get_id() == m_id; }
    std::shared_ptr<CancelPoint> cancelPoint() const { return m_point; }
    /// A job runs now that was given up on.
    bool isStuck() const;

private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<std::shared_ptr<DbJob>> jobs;
        std::shared_ptr<DbJob> running;
        bool stop = false;
        bool detached = false;
    };
    static void loop(std::shared_ptr<Queue> q, std::shared_ptr<CancelPoint> point);

    std::shared_ptr<CancelPoint> m_point = std::make_shared<CancelPoint>();
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
    std::thread m_thread;
    std::thread::id m_id;
};

/// How a thread waits for a job it asked for. The program installs one
/// that keeps the windows painted, keeps user input from everything but its
/// progress window (shown after half a second) and the objects the job's
/// hooks name, and cancels on its 取消; the default keeps the event loop of
/// the application's thread turning (or simply blocks on another thread)
/// and times a write out.
class DbWaiter {
public:
    virtual ~DbWaiter() = default;
    virtual void wait(DbJob &job) = 0;
};

/// Threads still held by a statement their server does not answer, whose
/// connection has gone. A process that ends while there are any ends
/// without running its static destructors (std::_Exit): the driver those
/// threads are in must not be unloaded under them.
int detachedWorkers();

/// Installs the waiter (not owned; null for the default).
void setDbWaiter(DbWaiter *waiter);
/// Waits for the job with the installed waiter or the default one.
void waitForJob(DbJob &job);
/// The default waiting: returns when the job is done; times out a write.
void waitDefault(DbJob &job);
/// Turns the calling thread's event loop until the job is settled, calling
/// eachTick (if any) now and then and timing a write out: the loop of every
/// waiter on the application's thread.
void waitInEventLoop(DbJob &job, const std::function<void()> &eachTick);

/// How long a write may go without an answer before it is cancelled (ms;
/// 0: no limit). Read from the settings at start-up; 30 s unless set.
int writeTimeoutMs();
void setWriteTimeoutMs(int ms);

} // namespace nv
