#pragma once

#include <QString>

// windows.h first: netfw.h builds on its declarations.
#include <netfw.h>
#include <windows.h>

namespace os {

// The rule's steps on firewall objects already made, apart from their
// creation so that a test can hand in stand-ins (Wine's firewall answers
// success to everything). Every step runs even after one failed; answers the
// first failure, or S_OK. The removal of an older rule does not count: there
// is rarely one.
HRESULT addFirewallRule(INetFwMgr& manager, INetFwAuthorizedApplication& entry, const QString& name,
                        const QString& path);

// The same through the system's firewall objects, made for the call.
HRESULT addSystemFirewallRule(const QString& name, const QString& path);

} // namespace os
