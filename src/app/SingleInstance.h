#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

namespace app {

// One launcher per title: the first takes a lock file named after the title
// and listens on a local socket of the same name; a later one finds the lock
// taken, asks the first to come forward through the socket, and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& title, QObject* parent = nullptr);

    // "_Vok_LOGIN_" and a digest of the title (titles may hold any character).
    static QString lockName(const QString& title);

    // True when this process now holds the title; false when another does
    // (it has then been asked to come forward).
    bool acquire();

Q_SIGNALS:
    // A later launcher of the same title was started.
    void activationRequested();

private:
    void askRunningInstance();

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace app
