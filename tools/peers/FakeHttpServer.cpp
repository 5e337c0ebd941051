/*
 * Runs a small HTTP server on the loopback address. Bytes from each socket go into that
 * connection's reader, and serve takes complete requests out of it, records them and writes what
 * the handler returns, or keeps them back while answers are held. The request log and connection
 * count are guarded by m_mutex. The connections and held answers are used without it, so
 * holdAnswers belongs on the server's own thread.
 */
#include "peers/FakeHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <utility>

namespace peers {

namespace {

// An unlisted status gets an empty phrase; the status line is still written.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Content Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return {};
    }
}

// Writes the answer; a closing one ends the connection once it is sent.
void answer(QTcpSocket* socket, const FakeHttpServer::Reply& reply, bool withBody, bool closing) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    // The length is that of the full body even when the body is left out, as HEAD requires.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (closing)
        head += "Connection: close\r\n";
    socket->write(head + "\r\n");
    if (withBody)
        socket->write(reply.body);
    if (closing)
        socket->disconnectFromHost();
}

void answer(QTcpSocket* socket, const FakeHttpServer::Reply& reply,
            const ReceivedRequest& request) {
    answer(socket, reply, request.method() != "HEAD", !request.keepsConnection());
}

} // namespace

FakeHttpServer::FakeHttpServer(Handler handler, quint16 port) : m_handler(std::move(handler)) {
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
    // Port 0 lets the system choose, so the actual port is read back from the server.
    if (m_server.listen(QHostAddress::LocalHost, port))
        m_port = m_server.serverPort();
}

FakeHttpServer::~FakeHttpServer() {
    // The sockets die with m_server and report it; nothing here may hear that any more.
    for (auto it = m_connections.keyBegin(); it != m_connections.keyEnd(); ++it)
        (*it)->disconnect(this);
}

void FakeHttpServer::accept() {
    // One signal may stand for several waiting connections, so all of them are taken.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_connections.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const auto found = m_connections.find(socket);
            if (found == m_connections.end())
                return;
            // Bytes are stored even while an answer is held; serve then returns at once and they
            // wait in the reader.
            found->reader.append(socket->readAll());
            serve(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
    }
}

void FakeHttpServer::serve(QTcpSocket* socket) {
    // The handler may run an event loop, so the connection is looked up afresh each time.
    for (;;) {
        const auto found = m_connections.find(socket);
        // A connection with a held answer takes no further request, which keeps its answers in the
        // order of the requests.
        if (found == m_connections.end() || found->awaitingAnswer ||
            socket->state() != QAbstractSocket::ConnectedState)
            return;
        const std::optional<ReceivedRequest> request = found->reader.next();
        if (!request) {
            // No complete request means either that more bytes are needed or that the reader
            // refuses the input; a refusal is answered with its status and closes the connection.
            if (const int status = found->reader.refusal())
                answer(socket, Reply{status, {}, "text/plain"}, true, true);
            return;
        }
        // Logged before the answer, so held requests are counted too.
        record(*request, *found);
        if (m_holding) {
            found->awaitingAnswer = true;
            m_held.append({socket, *request});
            return;
        }
        // The handler may change m_connections, so the iterator found above must not be used after
        // this call.
        answer(socket, m_handler ? m_handler(*request) : Reply{404, "no handler", "text/plain"},
               *request);
    }
}

void FakeHttpServer::record(const ReceivedRequest& request, Connection& connection) {
    QMutexLocker lock(&m_mutex);
    m_requests.append(request.url());
    // exchange returns the old flag, so a connection counts once, at its first request.
    if (!std::exchange(connection.carriedRequest, true))
        ++m_connectionsWithRequests;
}

void FakeHttpServer::forget(QTcpSocket* socket) {
    m_connections.remove(socket);
    // This runs inside a signal of the socket itself, so deletion has to wait for the event loop.
    socket->deleteLater();
}

void FakeHttpServer::holdAnswers(bool hold) {
    m_holding = hold;
    if (hold)
        return;
    // The list is emptied before the loop, so a request held anew during serve goes into a fresh
    // one. Held requests get 503 and never reach the handler.
    for (const HeldAnswer& held : std::exchange(m_held, {})) {
        if (!held.socket || !m_connections.contains(held.socket))
            continue;
        // The check above matters here, because operator[] would create an entry for a socket that
        // is gone.
        m_connections[held.socket].awaitingAnswer = false;
        answer(held.socket, Reply{503, {}, "text/plain"}, held.request);
        // Requests that arrived behind the held one are still in the reader and are served now.
        serve(held.socket);
    }
}

QString FakeHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QStringList FakeHttpServer::requests() const {
    QMutexLocker lock(&m_mutex);
    QStringList targets;
    // Leaves the path and the query, as in "/a?b=1".
    for (const QUrl& url : m_requests)
        targets.append(url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    return targets;
}

int FakeHttpServer::requestCount(const QString& path) const {
    QMutexLocker lock(&m_mutex);
    int count = 0;
    // The query is ignored, so "/a?b=1" counts for "/a".
    for (const QUrl& url : m_requests)
        count += url.path() == path ? 1 : 0;
    return count;
}

int FakeHttpServer::connectionCount() const {
    QMutexLocker lock(&m_mutex);
    return m_connectionsWithRequests;
}

// Lets the system pick a free port and closes it again, so that nothing of this server listens
// there on return.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace peers
