#pragma once

#include "db/LoadProgress.h"
#include "db/ResultSet.h"

#include <memory>
#include <mutex>
#include <vector>

namespace nv {

/// The rows of a read as they come, for another thread to show while the
/// read goes on: the fields and the store once they are known (rowCount of
/// the store grows as rows come). Passes every call on to `inner` (may be
/// null), which is called on the reading thread.
class RowFeed : public LoadProgress {
public:
    explicit RowFeed(LoadProgress *inner = nullptr) : m_inner(inner) {}

    bool rowsFetched(qint64 rows) override { return !m_inner || m_inner->rowsFetched(rows); }
    qint64 interval() const override { return m_inner ? m_inner->interval() : LoadProgress::interval(); }
    void rowsBegin(const std::vector<FieldInfo> &fields, std::shared_ptr<const CellStore> cells) override;
    void finished() override
    {
        if (m_inner)
            m_inner->finished();
    }

    /// From any thread: the fields and store of the rows so far (null before they are known).
    std::shared_ptr<const CellStore> cells(std::vector<FieldInfo> *fields = nullptr) const;

private:
    LoadProgress *m_inner;
    mutable std::mutex m_mutex;
    std::vector<FieldInfo> m_fields;
    std::shared_ptr<const CellStore> m_cells;
};

} // namespace nv
