#pragma once

#include <memory>
#include <vector>

namespace nv {

/// The link of an open ODBC connection to its server, as a cancel cuts it
/// when the server does not answer (DbJob::graceOver): every call of the driver
/// that waits on it returns at once, and the server undoes what was not
/// committed.
///
/// ServerLinkLinux.cpp: the sockets the driver opened for the connection,
/// found among the process's descriptors while it opened, shut down.
/// ServerLinkWindows.cpp: Windows lets nobody find a driver's sockets, so a
/// link is never cut there (canCut() is false). A statement that does not
/// stop on SQLCancel is given up on instead, as loads are everywhere, and
/// the work left on its thread commits nothing once it was cancelled
/// (DbJob::enterCommit).
class ServerLink {
public:
    /// Whether links can be cut on this system.
    static bool canCut();
    /// Once per process, before a link is cut (the first connection thread).
    static void prepareProcess();
    /// Tests: false makes a system that can cut links do as those that
    /// cannot (Windows), so that their way is tried against stopped servers.
    static void setCuttingAllowed(bool allowed);

    /// Watches an ODBC connection open: connections open one at a time while
    /// one is watched, so that what appears meanwhile is its own.
    class OpenWatch {
    public:
        OpenWatch();
        ~OpenWatch();
        OpenWatch(const OpenWatch &) = delete;
        OpenWatch &operator=(const OpenWatch &) = delete;
        /// The link of the connection opened while watched.
        ServerLink link() const;

    private:
        struct State;
        std::unique_ptr<State> m_state;
    };

    /// From any thread: shuts the link down (it stays valid for the driver,
    /// which closes it).
    void cut() const;

private:
    std::vector<int> m_sockets;
};

} // namespace nv
