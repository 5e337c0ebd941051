#include "os/FreeSpace.h"

#include <QFile>
#include <sys/statvfs.h>

namespace os {

std::optional<qint64> freeSpace(const QString& path) {
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // f_bavail leaves out the blocks kept for the administrator.
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

} // namespace os
