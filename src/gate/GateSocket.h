#pragma once

#include <QObject>
#include <QTcpSocket>
#include <functional>

class QTimer;

namespace gate {

// Windows Sockets codes the gate link tells apart.
inline constexpr int kErrorNotSocket = 10038; // an operation on a closed socket
inline constexpr int kErrorTimedOut = 10060;
inline constexpr int kErrorRefused = 10061;

// Qt's socket error as the Windows Sockets code the launcher's handlers expect.
int windowsSocketsCode(QAbstractSocket::SocketError error);

// The event-driven client socket of the gate link, on QTcpSocket. Its events
// arrive on the thread that owns it.
class GateSocket : public QObject {
    Q_OBJECT
public:
    explicit GateSocket(QObject* parent = nullptr);

    QString Address;
    quint16 Port = 0;
    int connectTimeoutMs = 15000;

    // Opening a socket that is still connecting starts the new connection.
    void Open();
    // Affects only a connected socket, whose disconnect event runs at once.
    void Close();
    // Ends any connection at once, without the disconnect event: the caller
    // reports why itself.
    void Abort();
    bool Active() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
    // False (and the error event with 10038) when the socket is not connected.
    bool SendText(const QByteArray& bytes);
    QByteArray ReceiveText() { return m_socket->readAll(); }

    std::function<void()> OnConnect;
    std::function<void()> OnDisconnect;
    std::function<void()> OnRead;
    // The code may be set to 0, as the launcher's handler does.
    std::function<void(int& code)> OnError;

private:
    void reportError(int code);

    QTcpSocket* m_socket;
    QTimer* m_connectTimer;
    bool m_closing = false;
};

} // namespace gate
