/*
 * Turns the signals of a QTcpSocket and a single-shot connect timer into optional callbacks, with
 * failures given as Windows Sockets numbers. Open() arms the timer; a connection or an error stops
 * it, and a timeout aborts the attempt and reports 10060. Aborting a connected socket makes Qt
 * emit disconnected inside the call, so m_closing is raised around each abort() to keep that
 * signal from reaching OnDisconnect.
 */
#include "gate/GateSocket.h"

#include "gate/Diagnostics.h"

#include <QTimer>

namespace gate {

int windowsSocketsCode(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return kErrorRefused;
    case QAbstractSocket::SocketTimeoutError:
        return kErrorTimedOut;
    case QAbstractSocket::RemoteHostClosedError:
        return 10054; // connection reset by peer
    case QAbstractSocket::HostNotFoundError:
        return 11001;
    case QAbstractSocket::NetworkError:
        return 10051; // network unreachable
    case QAbstractSocket::SocketAccessError:
        return 10013;
    case QAbstractSocket::SocketResourceError:
        return 10055;
    default:
        // The offset keeps Qt's number readable: AddressInUseError, 8 in Qt, becomes 20008.
        return 20000 + static_cast<int>(error); // distinct from every Windows Sockets code
    }
}

GateSocket::GateSocket(QObject* parent)
    : QObject(parent), m_socket(new QTcpSocket(this)), m_connectTimer(new QTimer(this)) {
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        m_closing = true;
        m_socket->abort();
        m_closing = false;
        reportError(kErrorTimedOut);
    });
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_connectTimer->stop();
        if (OnConnect)
            OnConnect();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_closing && OnDisconnect)
            OnDisconnect();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        if (OnRead)
            OnRead();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A peer that closes is reported by the disconnect event alone.
        if (m_closing || error == QAbstractSocket::RemoteHostClosedError)
            return;
        // Left running, the timer would report 10060 as a second failure of the same attempt.
        m_connectTimer->stop();
        // The gate link sees only the Windows Sockets code; Qt's text says more.
        qCDebug(lcGate) << "socket error" << error << m_socket->errorString();
        reportError(windowsSocketsCode(error));
    });
}

// OnError gets a reference to this function's own copy, so a handler that sets it to 0 changes
// nothing outside.
void GateSocket::reportError(int code) {
    if (OnError)
        OnError(code);
}

void GateSocket::Open() {
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_closing = true;
        m_socket->abort();
        m_closing = false;
    }
    m_connectTimer->start(connectTimeoutMs);
    m_socket->connectToHost(Address, Port);
}

void GateSocket::Close() {
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_closing = true;
    m_socket->abort();
    m_closing = false;
    // m_closing held the signal back, so the event is raised here, once, after the socket has
    // closed.
    if (OnDisconnect)
        OnDisconnect();
}

void GateSocket::Abort() {
    m_connectTimer->stop();
    m_closing = true;
    m_socket->abort();
    m_closing = false;
}

bool GateSocket::SendText(const QByteArray& bytes) {
    if (!Active()) {
        reportError(kErrorNotSocket);
        return false;
    }
    // write() only queues the bytes: true means the socket accepted them all, not that the gate
    // received them.
    return m_socket->write(bytes) == bytes.size();
}

} // namespace gate
