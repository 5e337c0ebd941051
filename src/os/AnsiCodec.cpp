/*
 * Holds the process's code page in one atomic, so a thread may decode with it while another thread
 * changes it.
 */
#include "os/AnsiCodec.h"

#include <atomic>

namespace os {

namespace {
std::atomic<unsigned> g_codePage{kDefaultAnsiCodePage};
}

bool setAnsiCodePage(unsigned codePage) {
    if (!isAnsiCodePageSupported(codePage))
        return false;
    g_codePage = codePage;
    return true;
}

unsigned ansiCodePage() {
    return g_codePage;
}

QString fromAnsi(QByteArrayView bytes) {
    return fromCodePage(ansiCodePage(), bytes);
}

} // namespace os
