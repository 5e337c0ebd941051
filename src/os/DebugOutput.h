#pragma once

#include <QString>

namespace os {

// The channel a debugger or a debug-output viewer shows.
void debugOutput(const QString& text);

} // namespace os
