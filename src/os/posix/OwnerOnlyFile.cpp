#include "os/OwnerOnlyFile.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

bool restrictToOwner(const QString& path) {
    // Created with the mode it keeps, so there is no moment in which another
    // user could open it; opened for reading only, so nothing is truncated.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    const bool restricted = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    return restricted;
}

} // namespace os
