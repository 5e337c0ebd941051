/*
 * Polls each remembered process id, so count() falls only when reap() runs.
 */
#include "app/RunningClients.h"

#include "os/ProcessStart.h"

namespace app {

int RunningClients::reap() {
    return static_cast<int>(m_pids.removeIf([](qint64 pid) { return os::processHasEnded(pid); }));
}

} // namespace app
