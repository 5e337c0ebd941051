/*
 * Answers each connection once with a complete header and then feeds the body from a timer. The
 * constructor listens and hooks up incoming sockets, and answer() does the rest on the event loop,
 * so the thread owning the server must keep that loop running.
 */
#include "support/DrippingHttpServer.h"

#include <QTcpSocket>
#include <QTimer>

namespace testsupport {

DrippingHttpServer::DrippingHttpServer(qint64 length, int intervalMs)
    : m_length(length), m_intervalMs(intervalMs) {
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = nextPendingConnection())
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
    });
}

QString DrippingHttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
}

void DrippingHttpServer::answer(QTcpSocket* socket) {
    // One request per connection: the first bytes start the answer.
    socket->readAll();
    // readyRead can fire again for the same request; the mark on the socket prevents a second
    // header and timer.
    if (socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(m_length) + "\r\nConnection: close\r\n\r\n");
    // Child of the socket, so the dripping ends when the socket is deleted.
    auto* tick = new QTimer(socket);
    connect(tick, &QTimer::timeout, socket, [socket] { socket->write("{"); });
    tick->start(m_intervalMs);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    Q_EMIT requestArrived(++m_requests);
}

} // namespace testsupport
