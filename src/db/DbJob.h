#pragma once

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

class DbJob;

/// What runs on a connection's thread now, as another thread can stop it:
/// the SQLite handle (sqlite3_interrupt), the ODBC statements being executed
/// (SQLCancel, the one call ODBC lets another thread make) and the sockets
/// of the link to the server, shut down when the server does not answer the
/// cancel (a stopped server process never does).
class CancelPoint {
public:
    /// The point of the calling thread (a connection's worker); null elsewhere.
    static CancelPoint *current();
    static void setCurrent(CancelPoint *p);

    void setSqlite(void *handle);
    void setSockets(std::vector<int> fds);
    void enterStatement(void *hstmt);
    /// False when a cancel stuck in the driver holds the statement (it must not be freed then).
    bool leaveStatement(void *hstmt);

    /// From any thread: asks what runs now to stop (SQLite interrupt, SQLCancel).
    void interrupt();
    /// From any thread: shuts the link to the server down, so that every call
    /// waiting on it returns at once (the connection is lost with it).
    void cutLink();
    bool hasLink() const;

private:
    mutable std::timed_mutex m_mutex; // held while a cancel is in the driver
    mutable std::mutex m_socketMutex;
    void *m_sqlite = nullptr;
    std::vector<void *> m_statements;
    std::vector<int> m_sockets;
};

/// How a job ended when it was stopped.
enum class JobKind { Read, Write };

/// What the thread that waits for a job does meanwhile, besides keeping its
/// windows painted: a tick now and then (e.g. to show the rows read so far),
/// whether the waiting needs its progress window, and which objects keep
/// taking user input (all others are kept from it, so that nothing else can
/// start while the job runs).
struct WaitHooks {
    std::function<void()> tick;
    /// False while the caller shows the job's progress itself.
    std::function<bool()> needsProgressWindow;
    std::vector<QPointer<QObject>> inputTo;
};

/// One piece of database work, run on a connection's thread while the
/// thread that asked for it waits (the waiter keeps its event loop turning,
/// see DbWaiter). Cancel stops it: the statement is interrupted, and when it
/// has not stopped after a moment the link to the server is cut.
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
    /// Called once on the worker when the job is done (or at once when it is done already).
    void setOnDone(std::function<void()> f);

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
    std::atomic<bool> m_done{false}, m_cancel{false}, m_timedOut{false}, m_cut{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_doneCv;
    std::function<void()> m_onDone;
};

/// A thread that runs the jobs of one connection, in order.
class DbWorker {
public:
    DbWorker();
    ~DbWorker(); // runs what was posted, then ends the thread
    DbWorker(const DbWorker &) = delete;
    DbWorker &operator=(const DbWorker &) = delete;

    void post(std::shared_ptr<DbJob> job);
    bool isWorkerThread() const { return std::this_thread::get_id() == m_id; }
    std::shared_ptr<CancelPoint> cancelPoint() const { return m_point; }

private:
    void loop();

    std::shared_ptr<CancelPoint> m_point = std::make_shared<CancelPoint>();
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::shared_ptr<DbJob>> m_queue;
    bool m_stop = false;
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

/// Installs the waiter (not owned; null for the default).
void setDbWaiter(DbWaiter *waiter);
/// Waits for the job with the installed waiter or the default one.
void waitForJob(DbJob &job);
/// The default waiting: returns when the job is done; times out a write.
void waitDefault(DbJob &job);

/// How long a write may go without an answer before it is cancelled (ms;
/// 0: no limit). Read from the settings at start-up; 30 s unless set.
int writeTimeoutMs();
void setWriteTimeoutMs(int ms);

} // namespace nv
