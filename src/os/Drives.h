#pragma once

#include <QString>

namespace os {

// The drive of the Windows system folder in lower case ("c:"), "c:" when it
// cannot be read; empty on POSIX, which has no system drive.
QString systemDrive();

// Whether `root` ("D:/") is a fixed local drive. Never on POSIX.
bool isFixedDrive(const QString& root);

// Tells the shell that file associations changed, so icons are drawn anew.
void notifyAssociationsChanged();

} // namespace os
