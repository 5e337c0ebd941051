#pragma once

#include "os/Firewall.h"

namespace sys {

// The start-up's firewall rule for the launcher (rule name, executable path):
// the COM firewall objects on Windows, nothing elsewhere.
inline void AddFirewallException(const QString& Name, const QString& Path) {
    os::addFirewallException(Name, Path);
}

} // namespace sys
