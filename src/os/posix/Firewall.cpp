#include "os/Firewall.h"

namespace os {

// Desktop firewalls on POSIX systems filter by port and zone, not by program.
void addFirewallException(const QString&, const QString&) {}

} // namespace os
