#include "os/StateFolder.h"

#include <QDir>
#include <shlobj.h>

namespace os {

namespace {

QString localAppDataFolder() {
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path)))
        folder = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    // Run logs still have a place when the profile has no such folder.
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

} // namespace

QString stateFolder(const QString& application) {
    return QDir::toNativeSeparators(localAppDataFolder() + QLatin1Char('/') + application) +
           QDir::separator();
}

} // namespace os
