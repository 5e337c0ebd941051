#pragma once

#include <QString>
#include <memory>

namespace os {

// A lock one process per name holds for as long as the object lives: on
// Windows a named mutex of the user's session, on POSIX a lock file in a
// folder only this user can enter (os/posix/RuntimeFolder.h), taken over when
// the process that left it is gone.
class InstanceLock {
public:
    enum class Outcome { Acquired, HeldElsewhere, Failed };

    explicit InstanceLock(QString name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Outcome acquire();
    // Why the last acquire() failed.
    QString errorString() const { return m_error; }
    // The name of a local channel (QLocalServer) that goes with the lock, once
    // acquire() has run: on POSIX a socket beside the lock file, on Windows
    // the lock's own name.
    QString channelName() const;

private:
    struct Held;

    QString m_name;
    QString m_folder; // POSIX: where the lock lies
    QString m_error;
    std::unique_ptr<Held> m_held;
};

} // namespace os
