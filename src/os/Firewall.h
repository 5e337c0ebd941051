#pragma once

#include <QString>

namespace os {

// Lets the program at `path` through the system firewall under the rule
// `name`, replacing an older rule for the same program. Never fails; errors
// leave the firewall as it was. POSIX systems have no per-program firewall
// rule to add, so there it does nothing.
void addFirewallException(const QString& name, const QString& path);

} // namespace os
