#pragma once

#include <QString>

namespace app {

// Where this launcher runs: its own file and the folders it keeps things in.
struct LauncherEnvironment {
    QString launcherPath;
    QString title;             // read by the entry from the appended configuration
    QString settingsFolder;    // local settings (and the server list cache without the next)
    QString desktopFolder;     // where the shortcut goes
    QString registryStorePath; // empty: the system's store
    QString cacheFolder = {};  // the server list cache
    QString earlierSettingsFolder = {}; // where earlier versions kept both
};

} // namespace app
