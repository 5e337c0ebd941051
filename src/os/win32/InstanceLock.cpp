#include "os/InstanceLock.h"

#include <windows.h>

namespace os {

struct InstanceLock::Held {
    explicit Held(HANDLE mutex_) : mutex(mutex_) {}
    ~Held() { CloseHandle(mutex); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    HANDLE mutex;
};

InstanceLock::InstanceLock(QString name) : m_name(std::move(name)) {}

InstanceLock::~InstanceLock() = default;

QString InstanceLock::channelName() const {
    return m_name;
}

InstanceLock::Outcome InstanceLock::acquire() {
    // Not initially owned: the mutex only marks that a launcher of this name runs.
    const HANDLE mutex =
        CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(m_name.utf16()));
    if (!mutex) {
        const DWORD error = GetLastError();
        // A same-named object of another user or kind still means a launcher runs.
        if (error == ERROR_ACCESS_DENIED)
            return Outcome::HeldElsewhere;
        m_error = QStringLiteral("CreateMutex failed with system error ") + QString::number(error);
        return Outcome::Failed;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return Outcome::HeldElsewhere;
    }
    m_held = std::make_unique<Held>(mutex);
    return Outcome::Acquired;
}

} // namespace os
