/*
 * Fills a buffer from the kernel's random generator, repeating after short or interrupted reads.
 */
#include "os/SecureRandom.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/random.h>

namespace os {

QByteArray randomBytes(qsizetype count) {
    QByteArray bytes(count, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < count) {
        const ssize_t got = ::getrandom(bytes.data() + done, static_cast<size_t>(count - done), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Ending the process keeps callers from ever using bytes that were left uninitialized.
            std::fputs("fatal: the system random generator failed\n", stderr);
            std::abort();
        }
        done += got;
    }
    return bytes;
}

} // namespace os
