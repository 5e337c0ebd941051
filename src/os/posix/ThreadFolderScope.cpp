#include "os/ThreadFolderScope.h"

#include <QFile>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace os {

ThreadFolderScope::ThreadFolderScope(const QString& folder) {
#ifdef __linux__
    // The thread leaves the process's shared working folder for a copy of its own.
    if (unshare(CLONE_FS) != 0)
        return;
    const int previous = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (previous < 0)
        return;
    if (chdir(QFile::encodeName(folder).constData()) != 0) {
        close(previous);
        return;
    }
    m_previous = previous;
#else
    Q_UNUSED(folder);
#endif
}

ThreadFolderScope::~ThreadFolderScope() {
    if (m_previous < 0)
        return;
    [[maybe_unused]] const int back = fchdir(m_previous);
    close(m_previous);
}

} // namespace os
