#include "os/DisplayDepth.h"

#include <windows.h>

namespace os {

int DisplayBitsPerPixel() {
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    // Drawn opaque when the system does not say.
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) || mode.dmBitsPerPel == 0)
        return 24;
    return static_cast<int>(mode.dmBitsPerPel);
}

} // namespace os
