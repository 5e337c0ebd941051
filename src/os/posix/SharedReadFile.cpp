/*
 * Reads a file through a descriptor, either in sequence or at a chosen position. open comes first
 * and replaces a file already held; the destructor closes the last one. Failed opens and reads
 * leave their reason in m_error.
 */
#include "os/SharedReadFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {
QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

SharedReadFile::~SharedReadFile() {
    close();
}

void SharedReadFile::close() {
    if (m_handle >= 0) {
        ::close(static_cast<int>(m_handle));
        m_handle = -1;
    }
}

bool SharedReadFile::open(const QString& path) {
    close();
    m_path = path;
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = systemError();
        return false;
    }
    // Zeroed so that a failed fstat does not look like a folder below and the system's error is
    // reported.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        // The message is taken before the descriptor is closed, since closing may change errno.
        m_error = S_ISDIR(info.st_mode) ? QStringLiteral("is a folder") : systemError();
        ::close(fd);
        return false;
    }
    m_handle = fd;
    m_error.clear();
    return true;
}

qint64 SharedReadFile::size() const {
    struct stat info {};
    if (m_handle < 0 || ::fstat(static_cast<int>(m_handle), &info) != 0)
        return -1;
    return info.st_size;
}

// All or nothing: if 4 of 10 bytes arrive, the next pass asks for 6 at position + 4, and a file
// that ends first is an error.
bool SharedReadFile::readRange(qint64 position, char* into, qint64 count) {
    qint64 done = 0;
    while (done < count) {
        // pread leaves the file offset alone, so readNext continues where it was.
        const ssize_t got = ::pread(static_cast<int>(m_handle), into + done,
                                    static_cast<size_t>(count - done), position + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            m_error = got < 0 ? systemError() : QStringLiteral("the file ended early");
            return false;
        }
        done += got;
    }
    return true;
}

qint64 SharedReadFile::readNext(char* buffer, qint64 maxCount) {
    if (m_handle < 0)
        return -1;
    qint64 done = 0;
    while (done < maxCount) {
        const ssize_t got =
            ::read(static_cast<int>(m_handle), buffer + done, static_cast<size_t>(maxCount - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_error = systemError();
            return -1;
        }
        // The end of the file is no error here: the count comes back short, or 0 when nothing was
        // left.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace os
