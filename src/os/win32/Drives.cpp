/*
 * Answers drive questions and tells the shell that file associations changed.
 */
#include "os/Drives.h"

#include <shlobj.h>
#include <windows.h>

namespace os {

QString systemDrive() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // Zero means failure; a buffer too small returns the size needed instead. Otherwise
    // C:\Windows\system32 gives "c:".
    if (length == 0 || length >= MAX_PATH)
        return QStringLiteral("c:");
    return QString(QChar(folder[0])).toLower() + QLatin1Char(':');
}

bool isFixedDrive(const QString& root) {
    return GetDriveTypeW(reinterpret_cast<const wchar_t*>(root.utf16())) == DRIVE_FIXED;
}

void notifyAssociationsChanged() {
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

} // namespace os
