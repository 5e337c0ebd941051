#pragma once

#include <QString>

namespace os {

// Starts one of our own scripts and leaves it running on its own, hidden and
// outliving this process. On Windows it runs at idle priority (it starts what
// it starts at normal priority explicitly); on POSIX, where a lowered
// priority could never be raised again for what it starts, at this
// process's own. The script's name is its own path (on Windows `%0` of a
// batch script). Answers 0, or a system error code.
int startScript(const QString& scriptPath, const QString& workingFolder);

} // namespace os
