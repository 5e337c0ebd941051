#pragma once

#include "base/Result.h"

#include <QString>
#include <QStringList>

namespace os {

// The one rule for names from outside that become files here: archive
// members, and the folders and file names of update items.

// A relative path from outside as its names below a folder: both separators
// split it, "." and empty names go. Fails, saying why, for an absolute path,
// a "..", a ':' anywhere (on Windows a drive or a stream of another file; the
// game folder is shared with Windows programs on every system) and a name
// this system reserves. An empty list for a path that names nothing.
base::Result<QStringList> safeRelativeParts(const QString& path);

// Why this system would not create one file or folder of this name as
// written, or would reach something else through it; empty when it would.
QString reservedNameReason(const QString& name);

} // namespace os
