#pragma once

#include "os/DesktopShortcut.h"
#include "os/RegistryRecord.h"

#include <QString>

namespace launch {

// Finds or creates the game folder, remembers it per channel, keeps the
// launcher's copy there and repairs the client's main program.
class GameFolder {
public:
    struct Inputs {
        QString launcherPath; // the running launcher executable
        qint32 channel = 0;   // nGMChannel
        QString appName;      // sAppName
        QString gameType;
        QString desktopFolder = os::desktopFolder(); // where the shortcut goes
    };

    GameFolder(Inputs inputs, os::RegistryRecord& registry);

    // Every mark of the current client kind exists in `folder`.
    bool IsGameClientFolder(const QString& folder) const;
    void ResolveGameFolder();
    void CopyLauncherIntoGameFolder();
    void RestoreGameMainProgram();
    void CreateGameShortcut(bool createShortCut, const QString& launcherHome);

    QString ReadRegistryPath(const QString& key, const QString& valueName);
    void WriteRegistryPath(const QString& key, const QString& valueName, const QString& value);

    // 1, 0 or -1 by the first differing part; -2 when the part counts differ.
    static int CompareVersion(const QString& a, const QString& b);

    // The game folder, ending in a separator.
    const QString& g_sTarnPath() const { return m_gameFolder; }
    bool runsInsideGameFolder() const { return m_inside; }

    static const QString kRegistryKey;
    static const QString kLauncherDescription;
    static const QString kMainProgramDescription;

private:
    QString launcherFolder() const;

    Inputs m_inputs;
    os::RegistryRecord& m_registry;
    QString m_gameFolder;
    bool m_inside = false;
};

// A folder path with one trailing native separator.
QString withTrailingSeparator(const QString& folder);

} // namespace launch
