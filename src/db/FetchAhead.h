#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nv {

/// Fills `slots` slots in turn on a thread of its own while the caller
/// empties them, in the same order: the next slots are filled while the
/// last one is used. fill(slot) fills one and tells whether more may
/// follow (it must not throw); the last slot it fills (false) is the end,
/// and the caller asks for none after it. The thread ends with the last
/// fill, or when the object goes (which waits for a fill under way).
class FetchAhead {
public:
    FetchAhead(int slots, std::function<bool(int slot)> fill);
    ~FetchAhead();
    FetchAhead(const FetchAhead &) = delete;
    FetchAhead &operator=(const FetchAhead &) = delete;

    /// Waits until the next slot is filled; its number.
    int next();
    /// The slot given by next() is used: it may be filled again.
    void release();

private:
    void run();

    std::function<bool(int)> m_fill;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<char> m_full; // per slot: filled, not yet used
    bool m_stop = false;
    int m_next = 0;       // the slot next() gives
    std::thread m_thread; // last: starts once the rest is made
};

} // namespace nv
