/*
 * Without drive letters, these drive queries return empty or false answers.
 */
#include "os/Drives.h"

namespace os {

QString systemDrive() {
    return {};
}

bool isFixedDrive(const QString&) {
    return false;
}

void notifyAssociationsChanged() {}

} // namespace os
