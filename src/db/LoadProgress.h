#pragma once

#include <QtGlobal>
#include <algorithm>
#include <memory>
#include <vector>

namespace nv {

struct FieldInfo;
class CellStore;

/// Told how a long read of rows goes while it runs, and able to stop it.
/// The readers call it before the first row, then about every interval()
/// rows (and, while the database works before its first row, now and
/// then with the count unchanged). A read that is stopped keeps exactly the
/// rows read up to that call; the result set then reports itself partial.
class LoadProgress {
public:
    virtual ~LoadProgress() = default;

    /// Rows read so far; false stops the read.
    virtual bool rowsFetched(qint64 rows) = 0;
    /// The rows' fields are known and their store is made: the rows read
    /// from now on can be read from it (rowCount grows as they come) by any
    /// thread. Called on the thread that reads.
    virtual void rowsBegin(const std::vector<FieldInfo> &fields, std::shared_ptr<const CellStore> cells)
    {
        Q_UNUSED(fields);
        Q_UNUSED(cells);
    }
    /// Rows between two calls of rowsFetched.
    virtual qint64 interval() const { return 1024; }
    /// The read has ended: complete, stopped or failed.
    virtual void finished() {}
};

/// Calls a LoadProgress every interval() rows; tells whether to go on.
class ProgressTicker {
public:
    explicit ProgressTicker(LoadProgress *p) : m_p(p), m_every(p ? std::max<qint64>(1, p->interval()) : 0)
    {
        m_next = m_every;
    }
    ~ProgressTicker()
    {
        if (m_p)
            m_p->finished();
    }
    ProgressTicker(const ProgressTicker &) = delete;
    ProgressTicker &operator=(const ProgressTicker &) = delete;

    void begin(const std::vector<FieldInfo> &fields, std::shared_ptr<const CellStore> cells)
    {
        if (m_p)
            m_p->rowsBegin(fields, std::move(cells));
    }
    /// Counts the rows of another result from the start.
    void restart() { m_next = m_every; }
    /// Before the first row: false when the caller stopped the read already.
    bool start() { return !m_p || (m_stopped = !m_p->rowsFetched(0)) == false; }
    /// After each row, with the rows read so far.
    bool row(qint64 rows)
    {
        if (!m_p || rows < m_next)
            return true;
        m_next = rows + m_every;
        m_stopped = !m_p->rowsFetched(rows);
        return !m_stopped;
    }
    /// While no row has come yet (the database is still working).
    bool idle(qint64 rows)
    {
        if (!m_p)
            return true;
        m_stopped = !m_p->rowsFetched(rows);
        return !m_stopped;
    }
    bool stopped() const { return m_stopped; }

private:
    LoadProgress *m_p;
    qint64 m_every;
    qint64 m_next = 0;
    bool m_stopped = false;
};

} // namespace nv
