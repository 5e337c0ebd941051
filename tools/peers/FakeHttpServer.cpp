#include "peers/FakeHttpServer.h"

#include <QHostAddress>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>

namespace peers {

FakeHttpServer::FakeHttpServer(Handler handler, quint16 port) : m_handler(std::move(handler)) {
    m_port = listen(QHostAddress::LocalHost, port);
}

void FakeHttpServer::holdAnswers(bool hold) {
    m_holding = hold;
    if (hold)
        return;
    for (const auto& responder : m_held)
        responder->write(QHttpServerResponder::StatusCode::ServiceUnavailable);
    m_held.clear();
}

QString FakeHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QStringList FakeHttpServer::requests() const {
    QMutexLocker lock(&m_mutex);
    QStringList targets;
    for (const QUrl& url : m_requests)
        targets.append(url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    return targets;
}

int FakeHttpServer::requestCount(const QString& path) const {
    QMutexLocker lock(&m_mutex);
    int count = 0;
    for (const QUrl& url : m_requests)
        count += url.path() == path ? 1 : 0;
    return count;
}

int FakeHttpServer::connectionCount() const {
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_clientPorts.size());
}

bool FakeHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(request.url());
        m_clientPorts.insert(socket->peerPort());
    }
    if (m_holding) {
        m_held.push_back(std::make_unique<QHttpServerResponder>(makeResponder(request, socket)));
        return true;
    }
    const Reply reply = m_handler ? m_handler(request) : Reply{404, "no handler", "text/plain"};
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    for (const auto& [name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeBody(reply.body);
    return true;
}

void FakeHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace peers
