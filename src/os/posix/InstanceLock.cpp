#include "os/InstanceLock.h"

#include <QDir>
#include <QLockFile>

namespace os {

struct InstanceLock::Held {
    explicit Held(const QString& path) : file(path) {}
    QLockFile file;
};

InstanceLock::InstanceLock(QString name) : m_name(std::move(name)) {}

InstanceLock::~InstanceLock() = default;

InstanceLock::Outcome InstanceLock::acquire() {
    auto held = std::make_unique<Held>(QDir::temp().filePath(m_name + QStringLiteral(".lock")));
    held->file.setStaleLockTime(0); // a lock of a process that is gone is taken over
    if (held->file.tryLock(0)) {
        m_held = std::move(held);
        return Outcome::Acquired;
    }
    switch (held->file.error()) {
    case QLockFile::LockFailedError:
        return Outcome::HeldElsewhere;
    case QLockFile::PermissionError:
        m_error = QStringLiteral("no permission to create the lock file in ") + QDir::tempPath();
        return Outcome::Failed;
    default:
        m_error = QStringLiteral("the lock file could not be written in ") + QDir::tempPath();
        return Outcome::Failed;
    }
}

} // namespace os
