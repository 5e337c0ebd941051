#include "os/Firewall.h"

#include "os/Diagnostics.h"

namespace os {

// Desktop firewalls on POSIX systems filter by port and zone, not by program.
void addFirewallException(const QString& caption, const QString& program) {
    qCDebug(lcOs) << "no program rule on this platform:" << caption << program;
}

} // namespace os
