/*
 * Writes the configuration's display options into the local settings, then calls ReadSettings,
 * which must stay last for saved values to win.
 */
#include "catalogue/ServerListSettings.h"

namespace catalogue {

void ApplyServerListSettings(const ServerConfiguration& model,
                             localsettings::LocalSettings& localSettings) {
    localSettings.FullScreen = model.FullScreen;
    localSettings.WaitVBlank = model.VBlank;
    localSettings.Do3D = model.Do3D;
    // ClassicsUI false leaves InterfaceStyle as it was, just as Kept leaves the width and height
    // untouched below.
    if (model.ClassicsUI)
        localSettings.InterfaceStyle = 0;
    if (model.DisplaySize == GameScreenSize::Size1024x768) {
        localSettings.ScreenWidth = 1024;
        localSettings.ScreenHeight = 768;
    } else if (model.DisplaySize == GameScreenSize::Size800x600) {
        localSettings.ScreenWidth = 800;
        localSettings.ScreenHeight = 600;
    }
    localSettings.ReadSettings();
}

} // namespace catalogue
