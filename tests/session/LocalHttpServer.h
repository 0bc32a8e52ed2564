/*
 * Serves canned HTTP replies to code under test. The constructor starts listening, and accept()
 * gives each connection its own request buffer and answers once the headers are complete. A reply
 * uses whatever respond() stored last, read at the moment of answering, so set it before the
 * request is sent.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace nv::test {

/// A small HTTP server on 127.0.0.1 that answers every request with one
/// configured response. It runs on the test's own thread: its sockets are
/// served while the code under test waits in its event loop.
class LocalHttpServer {
public:
    // NoContentLength leaves the client to take the closed connection as the end of the body.
    // Silent reads the request but sends nothing and keeps the connection open, which lets a
    // client run into its timeout.
    enum class Mode { Normal, NoContentLength, Silent };

    LocalHttpServer()
    {
        // Port 0 lets the system pick a free port; port() then tells which.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path); }

    void respond(const QByteArray &body, int status = 200, Mode mode = Mode::Normal)
    {
        m_body = body;
        m_status = status;
        m_mode = mode;
    }
    /// Request line of the last request ("GET /files/Readme.txt HTTP/1.1").
    QByteArray lastRequestLine() const { return m_lastRequestLine; }

    /// A port on 127.0.0.1 where nothing listens.
    static quint16 closedPort()
    {
        // The port is free when returned but not reserved, so use it soon.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

private:
    void accept()
    {
        // One signal can stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            struct State {
                QByteArray request;
                bool answered = false;
            };
            // Shared ownership keeps the buffer alive as long as the socket's handler needs it.
            auto state = std::make_shared<State>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, state] {
                state->request += socket->readAll();
                // A request can arrive in pieces; the blank line ends its headers, and the flag
                // prevents a second reply.
                if (state->answered || !state->request.contains("\r\n\r\n"))
                    return;
                state->answered = true;
                m_lastRequestLine = state->request.left(state->request.indexOf("\r\n"));
                if (m_mode == Mode::Silent)
                    return;
                QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) + (m_status == 200 ? " OK" : " Error") +
                                  "\r\nContent-Type: text/plain\r\n";
                if (m_mode == Mode::Normal)
                    head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
                head += "Connection: close\r\n\r\n";
                socket->write(head);
                socket->write(m_body);
                // Pending data is still written before the socket closes.
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer m_server;
    QByteArray m_body;
    int m_status = 200;
    Mode m_mode = Mode::Normal;
    QByteArray m_lastRequestLine;
};

} // namespace nv::test
