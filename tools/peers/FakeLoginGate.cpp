/*
 * Plays the server side of a login handshake. A new connection gets a fresh token in a "#...!"
 * frame, the first frame that comes back is judged against that token, and an accepted answer
 * releases the bytes queued with sendAfterHandshake(). Later frames are only recorded. Token,
 * buffer and waiting flag exist once and start afresh with each connection, so the handshake
 * follows the latest one.
 */
#include "peers/FakeLoginGate.h"

#include "crypto/CipherWrappers.h"
#include "crypto/MD5.h"
#include "gate/MessageCoder.h"
#include "os/AnsiCodec.h"

#include <QRandomGenerator>

namespace peers {

// Settings and keys are kept by reference and must outlive the gate. A failed listen() raises
// nothing here; it shows in listening().
FakeLoginGate::FakeLoginGate(const config::BuildSettings& settings, const config::KeyRing& keys,
                             quint16 port)
    : m_settings(settings), m_keys(keys) {
    m_server.listen(QHostAddress::LocalHost, port);
    connect(&m_server, &QTcpServer::newConnection, this, &FakeLoginGate::onConnection);
}

QByteArray FakeLoginGate::tokenFrame() const {
    const gate::SixBitCodec codec(m_settings.GateAlphabet);
    const auto key1 =
        crypto::BlowfishKey::fromPassword(m_keys.MasterDecryptString(m_settings.HandshakeKey1Text));
    const QByteArray cipher = crypto::BlowfishEncryptString(QString::fromLatin1(m_token), *key1);
    return '#' + codec.EncodeString(QString::fromLatin1(cipher)) + '!';
}

// Keeps the framing and 6-bit coding of tokenFrame() but encodes plain text where the ciphertext
// belongs.
QByteArray FakeLoginGate::corruptTokenFrame() const {
    const gate::SixBitCodec codec(m_settings.GateAlphabet);
    return '#' + codec.EncodeString(QStringLiteral("this is no ciphertext!")) + '!';
}

QByteArray FakeLoginGate::replyFrame(quint16 ident, qint32 recog,
                                     const QByteArray& serverKey) const {
    const gate::SixBitCodec codec(m_settings.GateAlphabet);
    const gate::MessageCoder coder(codec, serverKey);
    gate::MessageHeader header;
    header.Recog = recog;
    header.Ident = ident;
    return '#' + coder.EncodeMessage(header) + '!';
}

void FakeLoginGate::send(const QByteArray& bytes) {
    // The QPointer turns null when the socket is destroyed, so sending without a connection does
    // nothing.
    if (m_latest) {
        m_latest->write(bytes);
        m_latest->flush();
    }
}

void FakeLoginGate::closeLatest() {
    if (m_latest)
        m_latest->disconnectFromHost();
}

void FakeLoginGate::onConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        m_latest = socket;
        m_buffer.clear();
        // Must be set before tokenFrame() runs, which reads m_token.
        m_token = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        // Set in Silent mode too, so a client that answers without a token is still counted.
        m_awaitingAnswer = true;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        if (m_mode == TokenMode::Valid)
            send(tokenFrame());
        else if (m_mode == TokenMode::Corrupt)
            send(corruptTokenFrame());
    }
}

void FakeLoginGate::onData(QTcpSocket* socket) {
    // TCP may split or join frames: "#1ab" followed by "c!#2" yields "#1abc!" and leaves "#2"
    // waiting for its end.
    m_buffer += socket->readAll();
    for (qsizetype end = m_buffer.indexOf('!'); end >= 0; end = m_buffer.indexOf('!')) {
        const QByteArray frame = m_buffer.left(end + 1);
        m_buffer.remove(0, end + 1);
        m_frames.append(frame);
        if (m_awaitingAnswer && socket == m_latest) {
            m_awaitingAnswer = false;
            if (answerHolds(frame, m_token)) {
                ++m_accepted;
                if (!m_afterHandshake.isEmpty())
                    send(m_afterHandshake);
            } else
                ++m_rejected;
        }
    }
}

// Undoes the client's steps in reverse: 6-bit decoding, then decryption with the second key, then
// a comparison with the doubly hashed token.
bool FakeLoginGate::answerHolds(const QByteArray& frame, const QByteArray& token) const {
    // "#" + one sequence digit + the 6-bit encoded Base64 answer + "!"
    if (frame.size() < 4 || !frame.startsWith('#') ||
        !std::isdigit(static_cast<unsigned char>(frame[1])))
        return false;
    const gate::SixBitCodec codec(m_settings.GateAlphabet);
    // Drops "#", the digit and "!": a 10-byte frame leaves the 7 bytes from index 2.
    const QByteArray base64 = codec.DecodeString(frame.mid(2, frame.size() - 3)).toLatin1();
    const auto key2 =
        crypto::BlowfishKey::fromPassword(m_keys.MasterDecryptString(m_settings.HandshakeKey2Text));
    const QString digest = crypto::BlowfishDecryptString(base64, *key2);
    const QString expected = crypto::MD5UpperHex(crypto::MD5UpperHex(QString::fromLatin1(token)));
    return digest == expected;
}

} // namespace peers
