/*
 * Accepts connections on a local port, opens one to the server for each, and copies bytes both
 * ways until told to hold them. The sockets and the list of links belong to a Links object living
 * on the relay's thread, where their handlers run too, so no lock is needed. Calls from the test's
 * thread are queued there and block until done, which requires that thread's event loop to be
 * running.
 */
#include "support/StallingRelay.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <list>

namespace nv::test {

/// Lives on the relay's thread: the listening socket and each link's pair.
class StallingRelay::Links : public QObject {
public:
    Links(const QString &host, quint16 port) : m_server(this), m_host(host), m_port(port)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    ~Links() override
    {
        for (Link &l : m_links) {
            for (QTcpSocket *s : {l.client.data(), l.server.data()}) {
                if (s) {
                    // Deleting a connected socket emits disconnected, whose handler would call
                    // pass() on a link being torn down.
                    QObject::disconnect(s, nullptr, this, nullptr);
                    delete s;
                }
            }
        }
    }
    // Port 0 lets the system choose a free port; 0 as the result means that listening failed.
    quint16 listen() { return m_server.listen(QHostAddress::LocalHost, 0) ? m_server.serverPort() : 0; }
    void stall()
    {
        for (Link &l : m_links)
            l.stalled = true;
    }
    void resume()
    {
        for (Link &l : m_links)
            l.stalled = false;
        // Bytes that arrived during the stall have already had their readyRead, which pass()
        // ignored, so each link is passed by hand here.
        for (Link &l : m_links)
            pass(l);
        prune();
    }

private:
    struct Link {
        QPointer<QTcpSocket> client, server;
        bool stalled = false;
        bool clientClosed = false, serverClosed = false;
    };

    void accept()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            m_links.emplace_back();
            Link &l = m_links.back();
            l.client = client;
            l.server = new QTcpSocket(this);
            // Little is held here, so that a stalled side's sender waits as it
            // would for a stopped process.
            for (QTcpSocket *s : {l.client.data(), l.server.data()}) {
                s->setReadBufferSize(16 * 1024);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, &l] { pass(l); });
            }
            QObject::connect(l.client, &QTcpSocket::disconnected, this, [this, &l] {
                l.clientClosed = true;
                pass(l);
            });
            QObject::connect(l.server, &QTcpSocket::disconnected, this, [this, &l] {
                l.serverClosed = true;
                pass(l);
            });
            // A connection that never came about emits no disconnected, so its failure is noted as
            // a close here and the client is let go.
            QObject::connect(l.server, &QTcpSocket::errorOccurred, this, [this, &l] {
                if (l.server->state() == QAbstractSocket::UnconnectedState) {
                    l.serverClosed = true;
                    pass(l);
                }
            });
            l.server->connectToHost(m_host, m_port); // written bytes wait until it connects
        }
    }
    /// Passes what waits both ways, unless stalled; a side closed (and
    /// emptied) closes the other.
    void pass(Link &l)
    {
        // A close during a stall has only set its flag; the pass() from resume() acts on it.
        if (l.stalled || !l.client || !l.server)
            return;
        if (l.client->bytesAvailable() > 0)
            l.server->write(l.client->readAll());
        if (l.server->bytesAvailable() > 0)
            l.client->write(l.server->readAll());
        // Comes after the copying, so a side's last bytes are written before the other side is
        // closed; disconnectFromHost() itself waits until written data is sent.
        if (l.clientClosed && l.client->bytesAvailable() == 0)
            l.server->disconnectFromHost();
        if (l.serverClosed && l.server->bytesAvailable() == 0)
            l.client->disconnectFromHost();
    }
    /// Forgets the links closed on both sides.
    void prune()
    {
        m_links.remove_if([this](Link &l) {
            // A link with one side still open stays, since its other bytes may still be under way.
            if (!l.clientClosed || !l.serverClosed)
                return false;
            for (QTcpSocket *s : {l.client.data(), l.server.data()}) {
                if (s) {
                    QObject::disconnect(s, nullptr, this, nullptr);
                    s->deleteLater();
                }
            }
            return true;
        });
    }

    QTcpServer m_server; // a child: it moves to the relay's thread with this
    QString m_host;
    quint16 m_port;
    std::list<Link> m_links; // stable addresses: the sockets' handlers refer to their link
};

StallingRelay::StallingRelay(const QString &host, quint16 port)
{
    m_links = new Links(host, port);
    m_links->moveToThread(&m_thread);
    // The object is deleted on the relay's thread as that thread ends, so its sockets go on the
    // thread they belong to.
    QObject::connect(&m_thread, &QThread::finished, m_links, &QObject::deleteLater);
    m_thread.start();
    // Blocks until listening was tried, so port() is settled when the constructor returns.
    QMetaObject::invokeMethod(
        m_links, [this] { m_port = m_links->listen(); }, Qt::BlockingQueuedConnection);
}

StallingRelay::~StallingRelay()
{
    // Must come before quit(): the blocking call would wait forever once the event loop had ended.
    resume();
    m_thread.quit();
    m_thread.wait();
}

void StallingRelay::stall()
{
    QMetaObject::invokeMethod(
        m_links, [this] { m_links->stall(); }, Qt::BlockingQueuedConnection);
}

void StallingRelay::resume()
{
    QMetaObject::invokeMethod(
        m_links, [this] { m_links->resume(); }, Qt::BlockingQueuedConnection);
}

} // namespace nv::test
