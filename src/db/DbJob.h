#pragma once

#include "db/LoadProgress.h"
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

    /// The worker, around each job: interrupt() reaches only the job that runs.
    void setJob(const DbJob *job);
    void setSqlite(void *handle);
    void setLink(ServerLink link);
    void enterStatement(void *hstmt);
    /// False when a cancel stuck in the driver holds the statement (it must not be freed then).
    bool leaveStatement(void *hstmt);

    /// From any thread: asks the job's statement to stop (SQLite interrupt,
    /// SQLCancel), while that job runs.
    void interrupt(const DbJob *job);
    /// From any thread: shuts the link to the server down, so that every call
    /// waiting on it returns at once (the connection is lost with it); nothing
    /// where links cannot be cut (ServerLink::canCut).
    void cutLink();

private:
    mutable std::mutex m_mutex; // held while a cancel is in the driver
    mutable std::mutex m_socketMutex;
    void *m_sqlite = nullptr;
    const DbJob *m_job = nullptr;
    std::vector<void *> m_statements;
    ServerLink m_link;
};

/// What a job is. A load is a read whose caller keeps the rows read so far
/// when it is stopped: a cancel gives it up at once (its statement's cancel
/// goes on without the caller, and the connection goes on with a fresh
/// thread when the statement still holds its own). A write gets the write
/// time limit and, when it does not stop after a moment, its link is cut (so
/// that nothing of it is committed later). Cutting a link under a fetch is
/// what psqlODBC cannot take (it crashes on a message cut in the middle),
/// which is another reason loads are given up on instead. Where links cannot
/// be cut (Windows), work that allows it (allowGiveUp) is given up on after
/// that moment, and a write left that way checks for the cancel before it
/// commits.
enum class JobKind { Read, Load, Write };

/// Where a job is in its life. Moves (DbJob::moveTo, the only place the
/// state changes): Queued -> Running (its worker takes it) or Cancelling;
/// Running -> Cancelling, Done or Failed; Cancelling -> Done, Failed or
/// GivenUp (its waiter stops waiting for it). GivenUp, Done and Failed are
/// final: the work of a job given up on still runs to its end on its thread,
/// but touches nothing of its caller's any more.
enum class JobState { Queued, Running, Cancelling, GivenUp, Done, Failed };

/// What the thread that waits for a job does meanwhile, besides keeping its
/// windows painted: a tick when the waiting begins, whenever the job wakes
/// it and now and then (e.g. to show the rows read so far), whether the
/// waiting needs its progress window, and which objects keep taking user
/// input (all others are kept from it, so that nothing else can start while
/// the job runs).
struct WaitHooks {
    std::function<void(const DbJob &)> tick;
    /// A read wakes its waiter as soon as it has stored this many rows (0: never).
    qint64 wakeAtRows = 0;
    /// False while the caller shows the job's progress itself.
    std::function<bool()> needsProgressWindow;
    std::vector<QPointer<QObject>> inputTo;
};

/// One piece of database work, run on a connection's thread while the
/// thread that asked for it waits (the waiter keeps its event loop turning,
/// see DbWaiter). Cancel stops it: the statement is interrupted; a load is
/// given up on at once; other work, when it has not stopped after
/// CutAfterMs, has the link to its server cut (or is given up on, see
/// JobKind).
class DbJob : public std::enable_shared_from_this<DbJob> {
public:
    DbJob(std::function<void()> work, JobKind kind, QString what, std::shared_ptr<CancelPoint> point);

    JobKind kind() const { return m_kind; }
    const QString &what() const { return m_what; }
    /// A write that gets no answer in this many ms is cancelled (0: never).
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    WaitHooks &hooks() { return m_hooks; }
    const WaitHooks &hooks() const { return m_hooks; }

    JobState state() const { return m_state.load(std::memory_order_acquire); }
    /// Done or failed: the work ran to its end for its caller.
    bool isDone() const { return state() == JobState::Done || state() == JobState::Failed; }
    /// The waiter may return: the job is done or given up on, or cancelled
    /// and may be given up on now (mayGiveUp).
    bool isSettled() const;

    // ---- on the connection's thread ----
    void run();
    /// The job running on the calling thread, if any.
    static DbJob *current();
    /// Whether the job on the calling thread was asked to stop.
    static bool currentCancelled();
    /// Whether the job on the calling thread was given up on.
    static bool currentAbandoned();
    bool isAbandoned() const { return state() == JobState::GivenUp; }
    /// From now on the work touches nothing of the caller's until it hands
    /// its result over (deliver), so where links cannot be cut a cancel that
    /// its server does not answer gives it up. A load needs no such word: it
    /// may be given up on once its reader has reported (JobProgress).
    void allowGiveUp();
    /// Held while the job calls the caller's hooks or hands its result over:
    /// giving the job up waits for it.
    std::mutex &hookMutex() { return m_hookMutex; }
    /// With hookMutex held, before the work writes its result into the
    /// caller's objects: false when it was given up on (it writes nothing
    /// then); once true, the job can no longer be given up on.
    bool deliver();
    /// A write just before it commits (or before a statement that commits by
    /// itself): false when the job was cancelled, and then it must roll back
    /// (nothing of it is committed later, not even by a thread given up on
    /// whose server answers late). Once true, a cancel that gives the job up
    /// tells its caller that whether the change was saved is not known.
    bool enterCommit();
    bool commitEntered() const;
    /// enterCommit() of the job on the calling thread; true without one.
    static bool enterCommitCurrent();
    /// The rows of a read as they come (the first result's only): the caller
    /// may show them while the read goes on (rowCount of the store grows as
    /// they come) and keeps them when it gives the load up.
    void setRows(std::shared_ptr<const std::vector<FieldInfo>> fields, std::shared_ptr<const CellStore> cells);
    /// The reader's count of rows read; the first call lets a load be given
    /// up on, and the waiter is woken once the rows it wants are there.
    void rowsRead(qint64 rows);

    // ---- on the waiting thread ----
    std::shared_ptr<const CellStore> rowsSoFar(std::shared_ptr<const std::vector<FieldInfo>> *fields = nullptr) const;
    qint64 rowCount() const { return m_rows.load(std::memory_order_relaxed); }
    /// Blocks until the job is settled or ms have passed; with wakesSeen (the
    /// wake-ups seen so far, 0 at first) also until it wakes its waiter again.
    bool waitSettled(std::chrono::milliseconds ms, quint64 *wakesSeen = nullptr) const;
    bool waitDone(std::chrono::milliseconds ms) const;
    /// Called (on the worker or the thread that cancels) whenever the waiter
    /// has something to look at: rows wanted, a cancel, the end. Called under
    /// the job's lock, so that once replaced no call of the old one is in flight.
    void setOnWake(std::function<void()> f);
    /// The moment after a cancel has passed (CutAfterMs): work other than a
    /// load has its link cut where links can be cut, or may be given up on
    /// where they cannot and its work allows it.
    void graceOver();
    /// Cancelling -> GivenUp, unless the job has ended or hands its result
    /// over (false: wait for it then). From then on it calls no hook of the
    /// caller's and touches nothing of the caller's when it comes back.
    bool giveUp();

    // ---- from any thread ----
    /// Stop the job (once; later calls do nothing).
    void cancel();
    /// The same for a write that got no answer in time.
    void timeOut();
    bool cancelRequested() const { return m_cause.load(std::memory_order_acquire) != Stop::None; }
    bool timedOut() const { return m_cause.load(std::memory_order_acquire) == Stop::TimeLimit; }
    /// The link to the server was cut to stop it.
    bool linkCut() const;
    /// The job's exception, if it failed.
    std::exception_ptr error() const { return m_error; }

    /// Milliseconds work other than a load has after a cancel before its link is cut.
    static constexpr int CutAfterMs = 300;

private:
    enum class Stop { None, Cancel, TimeLimit };
    /// The one place the state changes (with m_mutex held): false when the
    /// move is not one the job's life allows from where it is.
    bool moveTo(JobState to);
    bool mayGiveUpLocked() const;
    void stop(Stop cause);
    void wakeLocked();

    std::function<void()> m_work;
    const JobKind m_kind;
    const QString m_what;
    const std::shared_ptr<CancelPoint> m_point;
    int m_timeoutMs = 0;
    WaitHooks m_hooks;
    std::exception_ptr m_error;
    std::atomic<JobState> m_state{JobState::Queued}; // written by moveTo only
    std::atomic<Stop> m_cause{Stop::None};
    std::atomic<qint64> m_rows{0};
    std::atomic<qint64> m_wakeAt{0}; // rows at which the waiter is woken; 0 once woken
    // Under m_mutex:
    bool m_reported = false; // the reader has reported (a load may be given up on)
    bool m_giveUpAllowed = false;
    bool m_graceOver = false;
    bool m_cut = false;
    bool m_delivering = false;
    bool m_committing = false;
    quint64 m_wakes = 0;
    std::shared_ptr<const std::vector<FieldInfo>> m_fields;
    std::shared_ptr<const CellStore> m_cells;
    std::function<void()> m_onWake;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    std::mutex m_hookMutex;
};

/// The job's side of a read's progress, on the connection's thread: counts
/// the rows for the waiting thread and wakes it once the rows it wants are
/// stored, passes the calls on to the caller's progress (at the caller's
/// interval, while the job is not given up on), and stops the read when the
/// job is cancelled.
class JobProgress : public LoadProgress {
public:
    JobProgress(LoadProgress *inner, DbJob *job);
    bool rowsFetched(qint64 rows) override;
    qint64 interval() const override { return m_every; }
    void rowsBegin(const std::vector<FieldInfo> &fields, std::shared_ptr<const CellStore> cells) override;
    void finished() override;

private:
    // Calls the caller's progress, unless the job was given up on: false then.
    template <typename F> bool toCaller(F call);

    LoadProgress *m_inner;
    DbJob *m_job;
    qint64 m_every;      // the reader's interval: divides the caller's
    qint64 m_innerEvery; // the caller's
    qint64 m_innerNext;
    qint64 m_last = -1;
};

/// What a load given up on leaves its caller: the rows read until then (the
/// first `rows` of cells; the reader, still running, may store more).
struct GivenUpLoad {
    std::shared_ptr<const std::vector<FieldInfo>> fields;
    std::shared_ptr<const CellStore> cells;
    qint64 rows = 0;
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
/// The default waiting: returns when the job is settled; times out a write
/// and marks the moment after a cancel.
void waitDefault(DbJob &job);
/// Turns the calling thread's event loop until the job is settled, calling
/// eachTick (if any) at once, whenever the job wakes its waiter and every
/// TickMs, timing a write out and marking the moment after a cancel
/// (DbJob::graceOver): the loop of every waiter on the application's thread.
void waitInEventLoop(DbJob &job, const std::function<void()> &eachTick);
/// How often a waiter's tick comes besides the job's wake-ups (ms).
constexpr int TickMs = 100;

/// How long a write may go without an answer before it is cancelled (ms;
/// 0: no limit). Read from the settings at start-up; 30 s unless set.
int writeTimeoutMs();
void setWriteTimeoutMs(int ms);

} // namespace nv
