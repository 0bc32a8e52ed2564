#include "db/DbJob.h"

#include "db/CellStore.h"
#include "db/OdbcApi.h"
#include "db/ResultSet.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <sqlite3.h>

namespace nv {

namespace {

thread_local CancelPoint *t_point = nullptr;
thread_local DbJob *t_job = nullptr;
DbWaiter *g_waiter = nullptr;
std::atomic<int> g_detached{0};
std::atomic<int> g_writeTimeoutMs{30000};

} // namespace

// ---- CancelPoint -------------------------------------------------------

CancelPoint *CancelPoint::current()
{
    return t_point;
}
void CancelPoint::setCurrent(CancelPoint *p)
{
    t_point = p;
}

void CancelPoint::setJob(const DbJob *job)
{
    std::lock_guard l(m_mutex);
    m_job = job;
}

void CancelPoint::setSqlite(void *handle)
{
    std::lock_guard l(m_mutex);
    m_sqlite = handle;
}

void CancelPoint::setLink(ServerLink link)
{
    std::lock_guard l(m_socketMutex);
    m_link = std::move(link);
}

void CancelPoint::enterStatement(void *hstmt)
{
    std::lock_guard l(m_mutex);
    m_statements.push_back(hstmt);
}

bool CancelPoint::leaveStatement(void *hstmt)
{
    // A cancel that hangs in the driver holds the lock: after a while the
    // statement is left registered (and its handle is not freed by the caller).
    std::unique_lock l(m_mutex, std::defer_lock);
    for (int i = 0; !l.try_lock(); ++i) {
        if (i >= 200)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_statements.erase(std::remove(m_statements.begin(), m_statements.end(), hstmt), m_statements.end());
    return true;
}

void CancelPoint::interrupt(const DbJob *job)
{
    std::lock_guard l(m_mutex);
    // A cancel that comes late finds the next job running: that one goes on.
    if (m_job != job)
        return;
    if (m_sqlite)
        sqlite3_interrupt(static_cast<sqlite3 *>(m_sqlite));
    if (!m_statements.empty() && odbc::api().ok)
        for (void *st : m_statements)
            odbc::api().SQLCancel(st);
}

void CancelPoint::cutLink()
{
    std::lock_guard l(m_socketMutex);
    m_link.cut();
}

// ---- DbJob --------------------------------------------------------------

DbJob::DbJob(std::function<void()> work, JobKind kind, QString what, std::shared_ptr<CancelPoint> point)
    : m_work(std::move(work)), m_kind(kind), m_what(std::move(what)), m_point(std::move(point))
{
}

DbJob *DbJob::current()
{
    return t_job;
}

bool DbJob::currentCancelled()
{
    return t_job && t_job->cancelRequested();
}

bool DbJob::currentAbandoned()
{
    return t_job && t_job->isAbandoned();
}

bool DbJob::moveTo(JobState to)
{
    const JobState from = m_state.load(std::memory_order_relaxed);
    bool allowed = false;
    switch (from) {
    case JobState::Queued:
        allowed = to == JobState::Running || to == JobState::Cancelling;
        break;
    case JobState::Running:
        allowed = to == JobState::Cancelling || to == JobState::Done || to == JobState::Failed;
        break;
    case JobState::Cancelling:
        allowed = to == JobState::Done || to == JobState::Failed || (to == JobState::GivenUp && mayGiveUpLocked());
        break;
    case JobState::GivenUp:
    case JobState::Done:
    case JobState::Failed:
        break;
    }
    if (allowed)
        m_state.store(to, std::memory_order_release);
    return allowed;
}

bool DbJob::mayGiveUpLocked() const
{
    if (m_delivering)
        return false;
    // A load once its reader has what it needs of the caller's; other work
    // only where the link cannot be cut, after the moment, when it allows it.
    if (m_kind == JobKind::Load)
        return m_reported;
    return m_giveUpAllowed && m_graceOver && !m_cut && !ServerLink::canCut();
}

bool DbJob::isSettled() const
{
    switch (state()) {
    case JobState::Done:
    case JobState::Failed:
    case JobState::GivenUp:
        return true;
    case JobState::Cancelling: {
        std::lock_guard l(m_mutex);
        return mayGiveUpLocked();
    }
    default:
        return false;
    }
}

void DbJob::wakeLocked()
{
    ++m_wakes;
    if (m_onWake)
        m_onWake();
    m_cv.notify_all();
}

void DbJob::allowGiveUp()
{
    std::lock_guard l(m_mutex);
    m_giveUpAllowed = true;
}

bool DbJob::deliver()
{
    std::lock_guard l(m_mutex);
    if (state() == JobState::GivenUp)
        return false;
    m_delivering = true;
    return true;
}

bool DbJob::giveUp()
{
    std::lock_guard hooks(m_hookMutex);
    std::lock_guard l(m_mutex);
    return moveTo(JobState::GivenUp);
}

bool DbJob::enterCommit()
{
    std::lock_guard l(m_mutex);
    if (cancelRequested())
        return false;
    m_committing = true;
    return true;
}

bool DbJob::commitEntered() const
{
    std::lock_guard l(m_mutex);
    return m_committing;
}

bool DbJob::enterCommitCurrent()
{
    return !t_job || t_job->enterCommit();
}

bool DbJob::linkCut() const
{
    std::lock_guard l(m_mutex);
    return m_cut;
}

void DbJob::setRows(std::shared_ptr<const std::vector<FieldInfo>> fields, std::shared_ptr<const CellStore> cells)
{
    std::lock_guard l(m_mutex);
    if (!m_cells) {
        m_fields = std::move(fields);
        m_cells = std::move(cells);
    }
}

void DbJob::rowsRead(qint64 rows)
{
    m_rows.store(rows, std::memory_order_relaxed);
    const qint64 at = m_wakeAt.load(std::memory_order_relaxed);
    const bool wake = at > 0 && rows >= at && m_wakeAt.exchange(0, std::memory_order_relaxed) > 0;
    if (m_reported && !wake)
        return; // m_reported is only ever set here, on this thread
    std::lock_guard l(m_mutex);
    m_reported = true;
    // A cancel that came before the reader reported may be given up on now.
    if (wake || state() == JobState::Cancelling)
        wakeLocked();
}

std::shared_ptr<const CellStore> DbJob::rowsSoFar(std::shared_ptr<const std::vector<FieldInfo>> *fields) const
{
    std::lock_guard l(m_mutex);
    if (fields)
        *fields = m_fields;
    return m_cells;
}

// The waits are timed by the system clock: the thread sanitizer of GCC 12
// does not see the lock taken back inside the monotonic clock's wait.
bool DbJob::waitSettled(std::chrono::milliseconds ms, quint64 *wakesSeen) const
{
    std::unique_lock l(m_mutex);
    auto settled = [&] {
        if (wakesSeen && m_wakes != *wakesSeen) {
            *wakesSeen = m_wakes;
            return true;
        }
        const JobState s = state();
        return s == JobState::Done || s == JobState::Failed || s == JobState::GivenUp ||
               (s == JobState::Cancelling && mayGiveUpLocked());
    };
    return m_cv.wait_until(l, std::chrono::system_clock::now() + ms, settled);
}

bool DbJob::waitDone(std::chrono::milliseconds ms) const
{
    std::unique_lock l(m_mutex);
    return m_cv.wait_until(l, std::chrono::system_clock::now() + ms, [this] { return isDone(); });
}

void DbJob::setOnWake(std::function<void()> f)
{
    std::lock_guard l(m_mutex);
    m_onWake = std::move(f);
}

void DbJob::run()
{
    {
        std::lock_guard l(m_mutex);
        m_wakeAt.store(m_hooks.wakeAtRows, std::memory_order_relaxed);
        if (!moveTo(JobState::Running)) {
            // Cancelled before it ran: it never runs.
            moveTo(JobState::Done);
            m_work = nullptr;
            wakeLocked();
            return;
        }
    }
    DbJob *outer = t_job;
    t_job = this;
    std::exception_ptr error;
    try {
        m_work();
    } catch (...) {
        error = std::current_exception();
    }
    t_job = outer;
    m_work = nullptr; // what it captured goes with the work
    std::lock_guard l(m_mutex);
    // A job given up on keeps that state: its caller has gone.
    if (state() != JobState::GivenUp) {
        m_error = error;
        moveTo(error ? JobState::Failed : JobState::Done);
    }
    wakeLocked();
}

void DbJob::cancel()
{
    stop(Stop::Cancel);
}

void DbJob::timeOut()
{
    stop(Stop::TimeLimit);
}

void DbJob::stop(Stop cause)
{
    {
        std::lock_guard l(m_mutex);
        if (m_cause.load(std::memory_order_relaxed) != Stop::None || !moveTo(JobState::Cancelling))
            return;
        m_cause.store(cause, std::memory_order_release);
        wakeLocked();
    }
    if (!m_point)
        return;
    // The interrupt may itself wait on the network (psqlODBC's cancel
    // request opens a connection of its own): it runs on a thread of its
    // own, which ends with that call.
    std::thread([point = m_point, self = shared_from_this()] { point->interrupt(self.get()); }).detach();
}

void DbJob::graceOver()
{
    bool cut = false;
    {
        std::lock_guard l(m_mutex);
        if (state() != JobState::Cancelling || m_graceOver)
            return;
        m_graceOver = true;
        if (m_kind != JobKind::Load && m_point && ServerLink::canCut()) {
            // The server undoes what was not committed.
            m_cut = cut = true;
        }
        wakeLocked();
    }
    if (cut)
        m_point->cutLink();
}

// ---- JobProgress ------------------------------------------------------------

namespace {

// The reader's interval: the largest divisor of the caller's that is no
// more than the rows the waiter wants at once, so that the caller is told
// at its own interval and the waiter woken soon after its rows are there.
qint64 readerInterval(qint64 callers, qint64 wanted)
{
    if (wanted <= 0 || wanted >= callers)
        return callers;
    for (qint64 d = wanted; d > 1; --d)
        if (callers % d == 0)
            return d;
    return 1;
}

} // namespace

JobProgress::JobProgress(LoadProgress *inner, DbJob *job)
    : m_inner(inner), m_job(job), m_innerEvery(inner ? std::max<qint64>(1, inner->interval()) : 1024)
{
    m_every = readerInterval(m_innerEvery, job ? job->hooks().wakeAtRows : 0);
    m_innerNext = m_innerEvery;
}

template <typename F> bool JobProgress::toCaller(F call)
{
    std::unique_lock<std::mutex> l;
    if (m_job) {
        l = std::unique_lock(m_job->hookMutex());
        if (m_job->isAbandoned())
            return false;
    }
    if (m_inner)
        call();
    return true;
}

bool JobProgress::rowsFetched(qint64 rows)
{
    if (m_job) {
        m_job->rowsRead(rows);
        if (m_job->cancelRequested())
            return false;
    }
    // The caller hears of the rows at its interval; of a statement still at
    // work before its rows (the count unchanged) every time.
    const bool idle = rows == m_last;
    m_last = rows;
    if (!m_inner || (rows > 0 && !idle && rows < m_innerNext))
        return true;
    if (rows >= m_innerNext)
        m_innerNext = rows + m_innerEvery;
    bool go = true;
    return toCaller([&] { go = m_inner->rowsFetched(rows); }) && go;
}

void JobProgress::rowsBegin(const std::vector<FieldInfo> &fields, std::shared_ptr<const CellStore> cells)
{
    if (m_job)
        m_job->setRows(std::make_shared<const std::vector<FieldInfo>>(fields), cells);
    toCaller([&] { m_inner->rowsBegin(fields, std::move(cells)); });
}

void JobProgress::finished()
{
    toCaller([&] { m_inner->finished(); });
}

// ---- DbWorker -------------------------------------------------------------

DbWorker::DbWorker()
{
    ServerLink::prepareProcess();
    m_thread = std::thread([q = m_queue, point = m_point] { loop(q, point); });
    // Known before any job is posted, so read by every job without a lock.
    m_id = m_thread.get_id();
}

DbWorker::~DbWorker()
{
    bool stuck = false;
    {
        std::lock_guard l(m_queue->mutex);
        m_queue->stop = true;
        stuck = m_queue->running && m_queue->running->isAbandoned();
        if (stuck) {
            m_queue->detached = true;
            ++g_detached;
        }
    }
    m_queue->cv.notify_all();
    if (!m_thread.joinable())
        return;
    if (stuck)
        m_thread.detach(); // it ends by itself once the server lets its job go
    else
        m_thread.join();
}

bool DbWorker::isStuck() const
{
    std::lock_guard l(m_queue->mutex);
    return m_queue->running && m_queue->running->isAbandoned();
}

void DbWorker::post(std::shared_ptr<DbJob> job)
{
    {
        std::lock_guard l(m_queue->mutex);
        m_queue->jobs.push_back(std::move(job));
    }
    m_queue->cv.notify_all();
}

void DbWorker::loop(std::shared_ptr<Queue> q, std::shared_ptr<CancelPoint> point)
{
    CancelPoint::setCurrent(point.get());
    for (;;) {
        std::shared_ptr<DbJob> job;
        {
            std::unique_lock l(q->mutex);
            q->cv.wait(l, [&q] { return q->stop || !q->jobs.empty(); });
            if (q->jobs.empty())
                break;
            job = std::move(q->jobs.front());
            q->jobs.erase(q->jobs.begin());
            q->running = job;
        }
        point->setJob(job.get());
        job->run();
        point->setJob(nullptr);
        std::lock_guard l(q->mutex);
        q->running.reset();
    }
    CancelPoint::setCurrent(nullptr);
    std::lock_guard l(q->mutex);
    if (q->detached)
        --g_detached;
}

// ---- waiting --------------------------------------------------------------

void setDbWaiter(DbWaiter *waiter)
{
    g_waiter = waiter;
}

int detachedWorkers()
{
    return g_detached.load();
}

int writeTimeoutMs()
{
    return g_writeTimeoutMs.load();
}
void setWriteTimeoutMs(int ms)
{
    g_writeTimeoutMs.store(std::max(ms, 0));
}

void waitForJob(DbJob &job)
{
    // Most statements answer at once: no event loop for them. A read that
    // has stored the rows its waiter wants wakes it at once, so that they
    // are shown without waiting for the rest.
    quint64 wakes = 0;
    if (job.waitSettled(std::chrono::milliseconds(15), &wakes) && job.isSettled())
        return;
    if (g_waiter)
        g_waiter->wait(job);
    else
        waitDefault(job);
}

namespace {

// Off the application's thread: blocks, timing a write out and marking the
// moment after a cancel.
void waitBlocking(DbJob &job)
{
    using namespace std::chrono;
    const auto start = system_clock::now();
    std::optional<system_clock::time_point> cancelled;
    quint64 wakes = 0;
    for (;;) {
        if (job.isSettled())
            return;
        const auto now = system_clock::now();
        auto until = now + hours(24);
        if (job.cancelRequested()) {
            if (!cancelled)
                cancelled = now;
            const auto grace = *cancelled + milliseconds(DbJob::CutAfterMs);
            if (now >= grace)
                job.graceOver();
            else
                until = grace;
        } else if (job.timeoutMs() > 0) {
            const auto limit = start + milliseconds(job.timeoutMs());
            if (now >= limit) {
                job.timeOut();
                continue;
            }
            until = limit;
        }
        job.waitSettled(duration_cast<milliseconds>(until - now) + milliseconds(1), &wakes);
    }
}

} // namespace

void waitDefault(DbJob &job)
{
    if (job.isSettled())
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        waitBlocking(job);
        return;
    }
    waitInEventLoop(job, job.hooks().tick ? std::function<void()>([&job] { job.hooks().tick(job); }) : nullptr);
}

void waitInEventLoop(DbJob &job, const std::function<void()> &eachTick)
{
    QEventLoop loop;
    QTimer timeout, grace, ticker;
    timeout.setSingleShot(true);
    grace.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, [&job] { job.timeOut(); });
    QObject::connect(&grace, &QTimer::timeout, [&job] { job.graceOver(); });
    if (job.timeoutMs() > 0)
        timeout.start(job.timeoutMs());
    bool graceStarted = false, inTick = false;
    // Whenever the job wakes its waiter, and now and then: the loop ends once
    // the job is settled; a cancel starts its moment; the caller's tick runs
    // (not inside itself, should it turn an event loop of its own).
    auto look = [&] {
        if (job.isSettled()) {
            loop.quit();
            return;
        }
        if (job.cancelRequested() && !graceStarted) {
            graceStarted = true;
            grace.start(DbJob::CutAfterMs);
        }
        if (!eachTick || inTick)
            return;
        inTick = true;
        eachTick();
        inTick = false;
        if (job.isSettled())
            loop.quit();
    };
    QObject::connect(&ticker, &QTimer::timeout, look);
    ticker.start(TickMs);
    QObject wakes; // lives on this thread: the job's wake-ups come to it as queued calls
    job.setOnWake([&wakes, &look] { QMetaObject::invokeMethod(&wakes, look, Qt::QueuedConnection); });
    look();
    if (!job.isSettled())
        loop.exec();
    // Once replaced no wake-up is on its way from the job; one already posted goes with `wakes`.
    job.setOnWake(nullptr);
}

} // namespace nv
