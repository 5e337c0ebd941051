/*
 * Gives the temporary folder's path, ending in exactly one added separator if needed.
 */
#include "os/TempFolder.h"

#include <QDir>

namespace os {

QString tempFolder() {
    QString folder = QDir::toNativeSeparators(QDir::tempPath());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

} // namespace os
