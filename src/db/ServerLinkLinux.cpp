#include "db/ServerLink.h"

#include <QDir>
#include <QStringList>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace nv {

namespace {

// The descriptors of the process that are sockets.
std::set<int> openSockets()
{
    std::set<int> out;
    const QStringList fds =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : fds) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        struct stat st {};
        if (ok && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode))
            out.insert(fd);
    }
    return out;
}

// Of the sockets that appeared while a connection opened, those that lead to
// a server: a network socket, or a named local one (not a driver's socket pair).
std::vector<int> linkSockets(const std::set<int> &before)
{
    std::vector<int> out;
    for (int fd : openSockets()) {
        if (before.count(fd))
            continue;
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &len) != 0)
            continue;
        if (peer.ss_family == AF_INET || peer.ss_family == AF_INET6 ||
            (peer.ss_family == AF_UNIX && len > socklen_t(offsetof(sockaddr_un, sun_path) + 1)))
            out.push_back(fd);
    }
    return out;
}

std::atomic<bool> g_cuttingAllowed{true};

// Connections open one at a time, so that the sockets that appear while one
// opens are its own.
std::mutex &openLock()
{
    static std::mutex m;
    return m;
}

} // namespace

struct ServerLink::OpenWatch::State {
    std::unique_lock<std::mutex> one{openLock()};
    std::set<int> before = openSockets();
};

bool ServerLink::canCut()
{
    return g_cuttingAllowed.load(std::memory_order_acquire);
}

void ServerLink::setCuttingAllowed(bool allowed)
{
    g_cuttingAllowed.store(allowed, std::memory_order_release);
}

void ServerLink::prepareProcess()
{
    // A link cut to stop a statement is written to once more by the driver
    // as it closes: the write fails instead of ending the program.
    static const bool pipeIgnored = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)pipeIgnored;
}

ServerLink::OpenWatch::OpenWatch() : m_state(std::make_unique<State>()) {}

ServerLink::OpenWatch::~OpenWatch() = default;

ServerLink ServerLink::OpenWatch::link() const
{
    ServerLink l;
    l.m_sockets = linkSockets(m_state->before);
    return l;
}

void ServerLink::cut() const
{
    // A shut-down socket stays a valid descriptor until the driver closes it.
    for (int fd : m_sockets)
        ::shutdown(fd, SHUT_RDWR);
}

} // namespace nv
