#pragma once

#include <QString>

namespace os {

// Where an application keeps its run logs: $XDG_STATE_HOME or
// ~/.local/state on POSIX, the local application data folder on Windows;
// `application` names the sub-folder. Ends in the native separator.
QString stateFolder(const QString& application);

} // namespace os
