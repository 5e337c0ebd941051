#include "os/ThreadFolderScope.h"

namespace os {

// The working folder belongs to the process here: callers use full paths.
ThreadFolderScope::ThreadFolderScope(const QString&) {}
ThreadFolderScope::~ThreadFolderScope() = default;

} // namespace os
