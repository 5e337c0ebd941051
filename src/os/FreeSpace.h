#pragma once

#include <QString>
#include <optional>

namespace os {

// The bytes this user may still write to the file system that holds `path`,
// an existing file or folder. Nothing when the system cannot tell.
std::optional<qint64> freeSpace(const QString& path);

} // namespace os
