#pragma once

#include "config/KeyRing.h"

#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace peers {

// A login gate on 127.0.0.1: per connection it sends a token frame, checks
// the launcher's answer with the second handshake key, and then sends
// whatever frames the test asks for.
class FakeLoginGate : public QObject {
    Q_OBJECT
public:
    enum class TokenMode { Valid, Corrupt, Silent };

    FakeLoginGate(const config::BuildSettings& settings, const config::KeyRing& keys,
                  quint16 port = 0);

    bool listening() const { return m_server.isListening(); }

    quint16 port() const { return m_server.serverPort(); }
    void setTokenMode(TokenMode mode) { m_mode = mode; }

    int connections() const { return m_connections; }
    int acceptedAnswers() const { return m_accepted; }
    int rejectedAnswers() const { return m_rejected; }
    // Every frame the launcher sent, as received ("#<digit><body>!").
    const QList<QByteArray>& framesReceived() const { return m_frames; }

    QByteArray tokenFrame() const;
    QByteArray corruptTokenFrame() const;
    // "#" + the 44-character header + "!", the header enciphered with `serverKey`.
    QByteArray replyFrame(quint16 ident, qint32 recog, const QByteArray& serverKey) const;
    // Sends to the latest connection.
    void send(const QByteArray& bytes);
    // Sent on every connection right after an accepted handshake answer.
    void sendAfterHandshake(const QByteArray& bytes) { m_afterHandshake += bytes; }
    void closeLatest();
    // The latest connection has ended, whichever side closed it.
    bool latestClosed() const {
        return !m_latest || m_latest->state() == QAbstractSocket::UnconnectedState;
    }

private:
    void onConnection();
    void onData(QTcpSocket* socket);
    bool answerHolds(const QByteArray& frame, const QByteArray& token) const;

    const config::BuildSettings& m_settings;
    const config::KeyRing& m_keys;
    QTcpServer m_server;
    TokenMode m_mode = TokenMode::Valid;
    QPointer<QTcpSocket> m_latest;
    QByteArray m_token;
    bool m_awaitingAnswer = false;
    QByteArray m_buffer;
    int m_connections = 0;
    int m_accepted = 0;
    int m_rejected = 0;
    QList<QByteArray> m_frames;
    QByteArray m_afterHandshake;
};

} // namespace peers
