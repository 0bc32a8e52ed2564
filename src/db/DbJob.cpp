#include "db/DbJob.h"

#include "db/CellStore.h"
#include "db/OdbcApi.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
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

CancelPoint *CancelPoint::current() { return t_point; }
void CancelPoint::setCurrent(CancelPoint *p) { t_point = p; }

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

void CancelPoint::interrupt()
{
    std::lock_guard l(m_mutex);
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

DbJob *DbJob::current() { return t_job; }

bool DbJob::currentCancelled() { return t_job && t_job->cancelRequested(); }

bool DbJob::currentAbandoned() { return t_job && t_job->isAbandoned(); }

bool DbJob::tryAbandon()
{
    std::lock_guard l(m_hookMutex);
    if (m_delivered)
        return false;
    m_abandoned.store(true, std::memory_order_release);
    return true;
}

bool DbJob::enterCommit()
{
    std::lock_guard l(m_commitMutex);
    if (cancelRequested())
        return false;
    m_committing = true;
    return true;
}

bool DbJob::commitEntered() const
{
    std::lock_guard l(m_commitMutex);
    return m_committing;
}

bool DbJob::enterCommitCurrent() { return !t_job || t_job->enterCommit(); }

void DbJob::setRows(std::shared_ptr<const std::vector<FieldInfo>> fields, std::shared_ptr<const CellStore> cells)
{
    std::lock_guard l(m_mutex);
    if (!m_cells) {
        m_fields = std::move(fields);
        m_cells = std::move(cells);
    }
}

std::shared_ptr<const CellStore> DbJob::rowsSoFar(std::shared_ptr<const std::vector<FieldInfo>> *fields) const
{
    std::lock_guard l(m_mutex);
    if (fields)
        *fields = m_fields;
    return m_cells;
}

bool DbJob::waitSettled(std::chrono::milliseconds ms) const
{
    std::unique_lock l(m_mutex);
    return m_doneCv.wait_until(l, std::chrono::system_clock::now() + ms, [this] { return isSettled(); });
}

void DbJob::wake()
{
    std::function<void()> f;
    {
        std::lock_guard l(m_mutex);
        f = std::move(m_onDone);
        m_onDone = nullptr;
        if (f)
            f();
    }
    m_doneCv.notify_all();
}

void DbJob::run()
{
    DbJob *outer = t_job;
    t_job = this;
    try {
        if (!cancelRequested())
            m_work();
    } catch (...) {
        m_error = std::current_exception();
    }
    t_job = outer;
    m_work = nullptr; // what it captured goes with the work
    std::function<void()> onDone;
    {
        std::lock_guard l(m_mutex);
        m_done.store(true, std::memory_order_release);
        onDone = std::move(m_onDone);
        m_onDone = nullptr;
        // Called under the lock, so that a waiter that takes it back has no call in flight.
        if (onDone)
            onDone();
    }
    m_doneCv.notify_all();
}

// The waits are timed by the system clock: the thread sanitizer of GCC 12
// does not see the lock taken back inside the monotonic clock's wait.
bool DbJob::waitDone(std::chrono::milliseconds ms) const
{
    std::unique_lock l(m_mutex);
    return m_doneCv.wait_until(l, std::chrono::system_clock::now() + ms, [this] { return isDone(); });
}

void DbJob::setOnDone(std::function<void()> f)
{
    std::unique_lock l(m_mutex);
    if (isSettled()) {
        l.unlock();
        if (f)
            f();
        return;
    }
    m_onDone = std::move(f);
}

void DbJob::cancel()
{
    {
        std::lock_guard l(m_commitMutex);
        if (m_cancel.exchange(true))
            return;
    }
    if (isDone())
        return;
    // The interrupt may itself wait on the network (psqlODBC's cancel
    // request opens a connection of its own): it runs on a thread of its own.
    std::thread([self = shared_from_this()] {
        if (self->m_point)
            self->m_point->interrupt();
        if (self->waitDone(std::chrono::milliseconds(CutAfterMs)) || !self->m_point)
            return;
        const bool cuttable = ServerLink::canCut();
        if (self->m_kind == JobKind::Load || (!cuttable && self->m_mayGiveUp.load(std::memory_order_acquire))) {
            // The caller keeps the rows so far (a load) and goes on without it.
            self->m_giveUp.store(true, std::memory_order_release);
            self->wake();
            return;
        }
        if (!cuttable)
            return; // nothing else stops it here: the driver's own time limits end it
        self->m_cut.store(true, std::memory_order_release);
        self->m_point->cutLink();
    }).detach();
}

void DbJob::timeOut()
{
    m_timedOut.store(true, std::memory_order_release);
    cancel();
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
        job->run();
        std::lock_guard l(q->mutex);
        q->running.reset();
    }
    CancelPoint::setCurrent(nullptr);
    std::lock_guard l(q->mutex);
    if (q->detached)
        --g_detached;
}

// ---- waiting --------------------------------------------------------------

void setDbWaiter(DbWaiter *waiter) { g_waiter = waiter; }

int detachedWorkers() { return g_detached.load(); }

int writeTimeoutMs() { return g_writeTimeoutMs.load(); }
void setWriteTimeoutMs(int ms) { g_writeTimeoutMs.store(std::max(ms, 0)); }

void waitForJob(DbJob &job)
{
    // Most statements answer at once: no event loop for them.
    if (job.waitSettled(std::chrono::milliseconds(15)))
        return;
    if (g_waiter)
        g_waiter->wait(job);
    else
        waitDefault(job);
}

void waitDefault(DbJob &job)
{
    if (job.isSettled())
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        const auto limit = std::chrono::milliseconds(job.timeoutMs());
        if (job.timeoutMs() > 0 && !job.waitSettled(limit))
            job.timeOut();
        job.waitSettled(std::chrono::hours(24 * 365));
        return;
    }
    waitInEventLoop(job, job.hooks().tick ? std::function<void()>([&job] { job.hooks().tick(job); }) : nullptr);
}

void waitInEventLoop(DbJob &job, const std::function<void()> &eachTick)
{
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, [&job] { job.timeOut(); });
    if (job.timeoutMs() > 0)
        timeout.start(job.timeoutMs());
    QTimer ticker;
    if (eachTick) {
        QObject::connect(&ticker, &QTimer::timeout, eachTick);
        ticker.start(25);
    }
    job.setOnDone([&loop] { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); });
    if (!job.isSettled())
        loop.exec();
    job.setOnDone(nullptr);
    // The quit may still be on its way to the loop: it goes with it.
    job.waitSettled(std::chrono::hours(24 * 365));
}

} // namespace nv
