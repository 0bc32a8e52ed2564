#include "db/FetchAhead.h"

#include <algorithm>

namespace nv {

FetchAhead::FetchAhead(int slots, std::function<bool(int slot)> fill)
    : m_fill(std::move(fill)), m_full(size_t(std::max(slots, 1)), 0), m_thread([this] { run(); })
{
}

FetchAhead::~FetchAhead()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

int FetchAhead::next()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_full[size_t(m_next)] != 0; });
    return m_next;
}

void FetchAhead::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_full[size_t(m_next)] = 0;
        m_next = (m_next + 1) % int(m_full.size());
    }
    m_changed.notify_all();
}

void FetchAhead::run()
{
    for (int slot = 0;; slot = (slot + 1) % int(m_full.size())) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || !m_full[size_t(slot)]; });
            if (m_stop)
                return;
        }
        const bool more = m_fill(slot);
        {
            std::lock_guard lock(m_mutex);
            m_full[size_t(slot)] = 1;
        }
        m_changed.notify_all();
        if (!more)
            return;
    }
}

} // namespace nv
