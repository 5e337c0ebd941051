#pragma once

#include "app/core/LocalSettings.h"
#include "catalogue/ServerInfo.h"

namespace catalogue {

// The display settings a server list carries become the defaults; the
// player's own saved settings are read over them.
void ApplyServerListSettings(const TServerInfo& model, core::TLocalSettings& localSettings);

} // namespace catalogue
