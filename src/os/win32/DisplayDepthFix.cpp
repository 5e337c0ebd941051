#include "os/DisplayDepth.h"

#include <string>
#include <windows.h>

namespace os {

namespace {

// The device flagged primary; empty (the default display) when none is.
std::wstring primaryDeviceName() {
    DISPLAY_DEVICEW device{};
    device.cb = sizeof(device);
    for (DWORD index = 0; EnumDisplayDevicesW(nullptr, index, &device, 0); ++index) {
        if (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE)
            return device.DeviceName;
        device.cb = sizeof(device);
    }
    return {};
}

} // namespace

int raisePrimaryDisplayTo32Bits() {
    const std::wstring name = primaryDeviceName();
    const wchar_t* device = name.empty() ? nullptr : name.c_str();
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsW(device, ENUM_CURRENT_SETTINGS, &mode) || mode.dmBitsPerPel == 32)
        return 0;
    // Every other setting of the current mode stays as read: a mode given by
    // its depth alone is refused as a bad mode (Wine).
    mode.dmBitsPerPel = 32;
    mode.dmFields |= DM_BITSPERPEL;
    const LONG result = ChangeDisplaySettingsExW(device, &mode, nullptr, 0, nullptr);
    return result == DISP_CHANGE_SUCCESSFUL ? 0 : static_cast<int>(result);
}

} // namespace os
