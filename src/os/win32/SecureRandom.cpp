/*
 * Fills a byte array from the system's preferred random generator, in pieces because its count is
 * 32-bit.
 */
#include "os/SecureRandom.h"

#include <windows.h>
// bcrypt.h builds on windows.h's types.
#include <algorithm>
#include <bcrypt.h>
#include <cstdio>
#include <cstdlib>

namespace os {

QByteArray randomBytes(qsizetype count) {
    QByteArray bytes(count, Qt::Uninitialized);
    for (qsizetype done = 0; done < count;) {
        const auto chunk = static_cast<ULONG>(std::min<qsizetype>(count - done, 1 << 30));
        const NTSTATUS status =
            BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data() + done), chunk,
                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        // The array starts uninitialised, so a failure ends the process rather than return bytes
        // that were never filled.
        if (status < 0) {
            std::fputs("fatal: the system random generator failed\n", stderr);
            std::abort();
        }
        done += chunk;
    }
    return bytes;
}

} // namespace os
