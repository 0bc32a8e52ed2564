#pragma once

#include "db/LoadProgress.h"

#include <functional>
#include <utility>

namespace nv::test {

/// Calls f once, on the reading thread, when `rows` rows have been read
/// (told every 500 rows); the read goes on.
class AtRows : public LoadProgress {
public:
    AtRows(qint64 rows, std::function<void()> f) : m_rows(rows), m_f(std::move(f)) {}
    bool rowsFetched(qint64 rows) override
    {
        if (rows >= m_rows && m_f)
            std::exchange(m_f, nullptr)();
        return true;
    }
    qint64 interval() const override { return 500; }
    bool fired() const { return !m_f; }

private:
    qint64 m_rows;
    std::function<void()> m_f;
};

} // namespace nv::test
