#include "os/TempFolder.h"

#include <QDir>
#include <windows.h>

namespace os {

namespace {

// The folder in its long form: the system may hand out an 8.3 short path,
// which names files differently from what the player sees.
QString longPath(const QString& path) {
    const auto* shortPath = reinterpret_cast<const wchar_t*>(path.utf16());
    const DWORD needed = GetLongPathNameW(shortPath, nullptr, 0);
    if (needed == 0)
        return path;
    QString full(static_cast<qsizetype>(needed), Qt::Uninitialized);
    const DWORD written =
        GetLongPathNameW(shortPath, reinterpret_cast<wchar_t*>(full.data()), needed);
    if (written == 0 || written >= needed)
        return path;
    full.truncate(written);
    return full;
}

QString systemTempPath() {
    const DWORD needed = GetTempPathW(0, nullptr);
    if (needed == 0)
        return {};
    QString path(static_cast<qsizetype>(needed), Qt::Uninitialized);
    const DWORD written = GetTempPathW(needed, reinterpret_cast<wchar_t*>(path.data()));
    if (written == 0 || written >= needed)
        return {};
    path.truncate(written);
    return path;
}

} // namespace

QString tempFolder() {
    QString folder = systemTempPath();
    if (folder.isEmpty())
        folder = QDir::tempPath();
    folder = QDir::toNativeSeparators(longPath(folder));
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

} // namespace os
