#pragma once

#include "os/InstanceLock.h"

#include <QLocalServer>
#include <QObject>

namespace app {

// One launcher per title: the first takes the instance lock named after the
// title and listens on a local socket of the same name; a later one finds the
// lock taken, asks the first to come forward through the socket, and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& title, QObject* parent = nullptr);

    // "_Vok_LOGIN_" and a digest of the title (titles may hold any character).
    static QString lockName(const QString& title);

    // Acquired: this process now holds the title. HeldElsewhere: another
    // launcher does, and has been asked to come forward. Failed: the lock
    // could not be taken at all (errorString() says why).
    os::InstanceLock::Outcome acquire();
    QString errorString() const { return m_lock.errorString(); }

Q_SIGNALS:
    // A later launcher of the same title was started.
    void activationRequested();

private:
    void askRunningInstance();

    os::InstanceLock m_lock;
    QLocalServer m_server;
};

} // namespace app
