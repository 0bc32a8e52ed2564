#pragma once

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace nv::test {

namespace commitproxy {
#ifdef _WIN32
using Socket = SOCKET;
using socklen_t = int;
inline const Socket NoSocket = INVALID_SOCKET;
inline void closeSocket(Socket s)
{
    ::closesocket(s);
}
inline int pollSockets(pollfd *fds, size_t n, int ms)
{
    return ::WSAPoll(fds, ULONG(n), ms);
}
inline long readSocket(Socket s, unsigned char *b, size_t n)
{
    return ::recv(s, reinterpret_cast<char *>(b), int(n), 0);
}
inline void writeSocket(Socket s, const unsigned char *b, size_t n)
{
    (void)::send(s, reinterpret_cast<const char *>(b), int(n), 0);
}
struct Winsock {
    Winsock()
    {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
    }
    ~Winsock() { WSACleanup(); }
};
#else
using Socket = int;
inline const Socket NoSocket = -1;
inline void closeSocket(Socket s)
{
    ::close(s);
}
inline int pollSockets(pollfd *fds, size_t n, int ms)
{
    return ::poll(fds, nfds_t(n), ms);
}
inline long readSocket(Socket s, unsigned char *b, size_t n)
{
    return long(::read(s, b, n));
}
inline void writeSocket(Socket s, const unsigned char *b, size_t n)
{
    (void)!::write(s, b, n);
}
struct Winsock {};
#endif
} // namespace commitproxy

/// A TCP relay between one client at a time (the newest) and the TDS server
/// on 127.0.0.1 that,
/// once armed, passes the client's next COMMIT on to the server and from
/// then on keeps every answer of the server from the client: the commit
/// lands, its answer never comes. Packets are read by TDS's framing (type
/// byte, then the length in bytes 2 and 3); a commit is a transaction
/// manager request (type 14) of request type 7, or a SQL batch (type 1)
/// whose text holds COMMIT.
class TdsCommitProxy {
public:
    explicit TdsCommitProxy(int serverPort) : m_serverPort(serverPort)
    {
        using namespace commitproxy;
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listen == NoSocket || ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(m_listen, 4) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~TdsCommitProxy()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen != commitproxy::NoSocket)
            commitproxy::closeSocket(m_listen);
    }
    TdsCommitProxy(const TdsCommitProxy &) = delete;
    TdsCommitProxy &operator=(const TdsCommitProxy &) = delete;

    int port() const { return m_port; }
    void arm() { m_armed = true; }
    /// A commit went through and its answer was held back.
    bool heldBack() const { return m_heldBack; }

private:
    static bool isCommit(const std::vector<unsigned char> &p)
    {
        const size_t n = p.size();
        if (n > 8 && p[0] == 14) {
            const unsigned char *body = p.data() + 8;
            const size_t size = n - 8;
            size_t at = 0;
            if (size >= 4) {
                const size_t headers =
                    size_t(body[0]) | size_t(body[1]) << 8 | size_t(body[2]) << 16 | size_t(body[3]) << 24;
                if (headers >= 4 && headers + 2 <= size)
                    at = headers;
            }
            return at + 2 <= size && (body[at] | body[at + 1] << 8) == 7;
        }
        if (n > 8 && p[0] == 1) {
            static const char word[] = "COMMIT";
            for (size_t i = 8; i + 12 <= n; ++i) {
                bool match = true;
                for (size_t k = 0; k < 6 && match; ++k)
                    match = (p[i + 2 * k] & ~0x20) == word[k] && p[i + 2 * k + 1] == 0;
                if (match)
                    return true;
            }
        }
        return false;
    }

    void run()
    {
        using namespace commitproxy;
        Socket client = NoSocket, server = NoSocket;
        std::vector<unsigned char> fromClient; // the bytes of a packet still to be seen whole
        bool swallowing = false;               // this client's answers are held back
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            if (client != NoSocket)
                fds.push_back({client, POLLIN, 0});
            if (server != NoSocket)
                fds.push_back({server, POLLIN, 0});
            if (pollSockets(fds.data(), fds.size(), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const Socket c = ::accept(m_listen, nullptr, nullptr);
                if (c != NoSocket && client != NoSocket) {
                    // A new connection replaces the one held: where the link of a
                    // statement given up on cannot be cut (Windows), that link
                    // stays open while the program connects afresh. The commit
                    // the server already has stays.
                    closeSocket(client);
                    closeSocket(server);
                    client = server = NoSocket;
                    fromClient.clear();
                    swallowing = false;
                }
                if (c != NoSocket) {
                    sockaddr_in a{};
                    a.sin_family = AF_INET;
                    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    a.sin_port = htons(uint16_t(m_serverPort));
                    server = ::socket(AF_INET, SOCK_STREAM, 0);
                    if (::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
                        closeSocket(server);
                        server = NoSocket;
                        closeSocket(c);
                    } else {
                        client = c;
                    }
                }
            }
            unsigned char buf[65536];
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const bool fromTheClient = fds[i].fd == client;
                const long got = readSocket(fds[i].fd, buf, sizeof buf);
                if (got <= 0) {
                    closeSocket(client);
                    closeSocket(server);
                    client = server = NoSocket;
                    fromClient.clear();
                    swallowing = false;
                    break;
                }
                if (!fromTheClient) {
                    if (!swallowing)
                        writeSocket(client, buf, size_t(got));
                    continue;
                }
                writeSocket(server, buf, size_t(got));
                fromClient.insert(fromClient.end(), buf, buf + got);
                // Whole packets seen: is one of them the commit?
                while (fromClient.size() >= 8) {
                    const size_t length = size_t(fromClient[2]) << 8 | fromClient[3];
                    if (length < 8 || fromClient.size() < length)
                        break;
                    std::vector<unsigned char> packet(fromClient.begin(), fromClient.begin() + long(length));
                    fromClient.erase(fromClient.begin(), fromClient.begin() + long(length));
                    if (m_armed && isCommit(packet)) {
                        swallowing = true;
                        m_armed = false;
                        m_heldBack = true;
                    }
                }
            }
        }
        if (client != NoSocket)
            closeSocket(client);
        if (server != NoSocket)
            closeSocket(server);
    }

    commitproxy::Winsock m_winsock;
    int m_serverPort;
    commitproxy::Socket m_listen = commitproxy::NoSocket;
    int m_port = 0;
    std::atomic<bool> m_stop{false}, m_armed{false}, m_heldBack{false};
    std::thread m_thread;
};

} // namespace nv::test
