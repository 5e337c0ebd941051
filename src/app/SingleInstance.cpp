/*
 * Lets one launcher per title run, using a lock to decide who is first and a local socket to wake
 * that one. acquire() either starts the server or contacts the one already listening, and both
 * sides reach the same channel because its name comes from the lock. An incoming connection
 * surfaces as activationRequested().
 */
#include "app/SingleInstance.h"

#include "app/Diagnostics.h"
#include "runlog/RunLog.h"

#include <QCryptographicHash>
#include <QLocalSocket>

namespace app {

namespace {
constexpr int kAskTimeoutMs = 2000;
}

SingleInstance::SingleInstance(const QString& title, QObject* parent)
    : QObject(parent), m_lock(lockName(title)) {
    // The connection itself is the message; the bytes sent are not read. The loop empties the
    // queue, since one signal may stand for several pending connections.
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            socket->deleteLater();
            Q_EMIT activationRequested();
        }
    });
}

QString SingleInstance::lockName(const QString& title) {
    // Keeps 24 of the 40 hex digits, so every name is 35 characters long however long the title
    // is.
    const QByteArray digest =
        QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex().left(24);
    return QStringLiteral("_Vok_LOGIN_") + QString::fromLatin1(digest);
}

os::InstanceLock::Outcome SingleInstance::acquire() {
    const auto outcome = m_lock.acquire();
    if (outcome == os::InstanceLock::Outcome::HeldElsewhere)
        askRunningInstance();
    if (outcome != os::InstanceLock::Outcome::Acquired)
        return outcome;
    const QString channel = m_lock.channelName();
    // Reached only with the lock held, so the name removed does not belong to a running holder of
    // this title.
    QLocalServer::removeServer(channel); // a socket file a crashed launcher left
    // A failed listen() is only logged: the lock still keeps later launchers out, but they cannot
    // wake this one.
    if (!m_server.listen(channel))
        runlog::WriteLog(QStringLiteral("实例通道不可用 ") + m_server.errorString());
    return outcome;
}

// Blocks for up to two seconds on connecting and two more on writing, about four in all.
void SingleInstance::askRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(m_lock.channelName());
    // This launcher ends either way; the diagnostic tells why no window came up.
    if (!socket.waitForConnected(kAskTimeoutMs)) {
        qCWarning(lcApp) << "the running launcher does not answer:" << socket.errorString();
        return;
    }
    socket.write("activate");
    if (!socket.waitForBytesWritten(kAskTimeoutMs))
        qCWarning(lcApp) << "the running launcher was not asked to show itself:"
                         << socket.errorString();
    socket.disconnectFromServer();
}

} // namespace app
