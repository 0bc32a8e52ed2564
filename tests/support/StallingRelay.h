#pragma once

#include <QString>
#include <QThread>

#include <memory>

namespace nv::test {

/// A TCP relay on 127.0.0.1 to a server, on a thread of its own, whose open
/// links can be made to stop passing bytes: a server session that stops
/// answering, as a stopped server process (SIGSTOP) is, where a test cannot
/// stop the process (a Windows program, the server on the host). Bytes sent
/// meanwhile wait in the relay (a few kilobytes) and the kernel's buffers,
/// as they wait in a stopped process's socket; a link one side closes is
/// closed on the other side once its bytes have passed. Links opened while
/// others are stalled pass (the server's other sessions and cancel requests
/// are answered, as the processes beside a stopped one answer).
class StallingRelay {
public:
    StallingRelay(const QString &host, quint16 port);
    ~StallingRelay();
    StallingRelay(const StallingRelay &) = delete;
    StallingRelay &operator=(const StallingRelay &) = delete;

    /// The port to connect to instead of the server's; 0 when none could be had.
    quint16 port() const { return m_port; }
    /// The links open now stop passing bytes, both ways, from the return on.
    void stall();
    /// They pass bytes again (what waited first).
    void resume();

private:
    class Links;
    QThread m_thread;
    Links *m_links = nullptr;
    quint16 m_port = 0;
};

} // namespace nv::test
