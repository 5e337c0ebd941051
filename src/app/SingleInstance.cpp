#include "app/SingleInstance.h"

#include "app/Diagnostics.h"
#include "app/core/RunLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace app {

namespace {
constexpr int kAskTimeoutMs = 2000;
}

SingleInstance::SingleInstance(const QString& title, QObject* parent)
    : QObject(parent), m_name(lockName(title)) {
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            socket->deleteLater();
            Q_EMIT activationRequested();
        }
    });
}

QString SingleInstance::lockName(const QString& title) {
    const QByteArray digest =
        QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex().left(24);
    return QStringLiteral("_Vok_LOGIN_") + QString::fromLatin1(digest);
}

bool SingleInstance::acquire() {
    m_lock = std::make_unique<QLockFile>(QDir::temp().filePath(m_name + QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0); // a lock of a crashed launcher is taken over
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        askRunningInstance();
        return false;
    }
    QLocalServer::removeServer(m_name); // a socket file a crashed launcher left
    if (!m_server.listen(m_name))
        core::WriteLog(QStringLiteral("实例通道不可用 ") + m_server.errorString());
    return true;
}

void SingleInstance::askRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(m_name);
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
