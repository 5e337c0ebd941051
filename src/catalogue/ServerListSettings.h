#pragma once

#include "catalogue/ServerConfiguration.h"
#include "localsettings/LocalSettings.h"

namespace catalogue {

// The display settings a server list carries become the defaults; the
// player's own saved settings are read over them.
void ApplyServerListSettings(const ServerConfiguration& model,
                             localsettings::LocalSettings& localSettings);

} // namespace catalogue
