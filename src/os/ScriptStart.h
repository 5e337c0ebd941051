#pragma once

#include <QString>

namespace os {

// Starts one of our own scripts and leaves it running on its own: hidden, at
// idle priority, outliving this process. The script's name is its own path
// (on Windows `%0` of a batch script). Answers 0, or a system error code.
int startScript(const QString& scriptPath, const QString& workingFolder);

} // namespace os
