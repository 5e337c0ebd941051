#include "os/DisplayModes.h"

#include <windows.h>

namespace os {

// Asks for modes by rising index until Windows has no more; sizes repeat where modes differ only
// in depth or refresh rate.
std::vector<DisplayMode> primaryDisplayModes() {
    std::vector<DisplayMode> modes;
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    for (DWORD index = 0; EnumDisplaySettingsW(nullptr, index, &mode); ++index)
        modes.push_back({static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight)});
    return modes;
}

} // namespace os
