#include "os/InstanceLock.h"

#include "os/posix/RuntimeFolder.h"

#include <QLockFile>

namespace os {

struct InstanceLock::Held {
    explicit Held(const QString& path) : file(path) {}
    QLockFile file;
};

InstanceLock::InstanceLock(QString name) : m_name(std::move(name)) {}

InstanceLock::~InstanceLock() = default;

QString InstanceLock::channelName() const {
    return m_folder + m_name;
}

InstanceLock::Outcome InstanceLock::acquire() {
    // Not the shared temporary folder, where another user could create the
    // lock first and keep this one's launcher from starting.
    m_folder = runtimeFolder(m_error);
    if (m_folder.isEmpty())
        return Outcome::Failed;
    auto held = std::make_unique<Held>(m_folder + m_name + QStringLiteral(".lock"));
    held->file.setStaleLockTime(0); // a lock of a process that is gone is taken over
    if (held->file.tryLock(0)) {
        m_held = std::move(held);
        return Outcome::Acquired;
    }
    switch (held->file.error()) {
    case QLockFile::LockFailedError:
        return Outcome::HeldElsewhere;
    case QLockFile::PermissionError:
        m_error = QStringLiteral("no permission to create the lock file in ") + m_folder;
        return Outcome::Failed;
    default:
        m_error = QStringLiteral("the lock file could not be written in ") + m_folder;
        return Outcome::Failed;
    }
}

} // namespace os
