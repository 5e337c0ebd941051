#pragma once

#include <QString>

namespace os {

// Makes `path` a file only its owner may read or write before anything is
// written to it: created empty when missing, an existing one stripped of
// everybody else's access. A file then rewritten through AtomicFile or
// appended to keeps it. POSIX mode 0600; on Windows, where the user's own
// folders already keep other users out, it only creates a missing file.
// False when it cannot be done.
bool restrictToOwner(const QString& path);

} // namespace os
