#include "os/FreeSpace.h"

#include <QDir>
#include <QFileInfo>
#include <windows.h>

namespace os {

std::optional<qint64> freeSpace(const QString& path) {
    // The call takes a folder.
    const QFileInfo info(path);
    const QString folder = QDir::toNativeSeparators(info.isDir() ? path : info.absolutePath());
    // The caller's share: quotas and the space kept for others are left out.
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(reinterpret_cast<const wchar_t*>(folder.utf16()), &available, nullptr,
                             nullptr))
        return std::nullopt;
    return static_cast<qint64>(available.QuadPart);
}

} // namespace os
