// Crashes on purpose with the launcher's crash reporter installed:
//   crash-on-purpose REPORT RUN_LOG
// so a test can find what a real crash leaves behind.
#include "os/CrashReport.h"

#include <QString>
#include <cstdio>

namespace {

// Not inlined away: the report's stack shows a frame of its own for it. Not
// instrumented either: in a sanitizer build the fault must reach our handler.
[[gnu::noinline, gnu::no_sanitize("address", "undefined")]] void
writeThroughNull(volatile int* where) {
    *where = 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: crash-on-purpose REPORT RUN_LOG\n", stderr);
        return 2;
    }
    os::installCrashReporter(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    writeThroughNull(nullptr);
    return 0;
}
