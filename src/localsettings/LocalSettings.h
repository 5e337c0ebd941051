#pragma once

#include "config/KeyRing.h"

#include <QStringList>

namespace os {
class ProfileFile;
}

namespace localsettings {

// One resolution list of the main window, as the settings reach it.
class IResolutionCombobox {
public:
    virtual ~IResolutionCombobox() = default;
    virtual void setItems(const QStringList& items) = 0;
    virtual void setCurrentIndex(int index) = 0;
    virtual int currentIndex() const = 0; // -1 when nothing is selected
    virtual QString currentText() const = 0;
};

// The main window's components as FillResolutionList counts and finds them.
class IResolutionComboboxes {
public:
    virtual ~IResolutionComboboxes() = default;
    virtual int componentCount() const = 0;
    virtual QList<IResolutionCombobox*> resolutionComboboxes() const = 0;
};

// The player's remembered choices, display settings and last good server
// list, with the two files that keep them: the settings in the per-user
// configuration folder, the server list in the cache folder.
class LocalSettings {
public:
    // Files are <folder><name>.ini and <cacheFolder><name>.txt (in `folder`
    // too when no cache folder is given), <name> the title as a file name
    // (titleFileName); the folders end in a separator. The settings file is
    // the player's alone.
    LocalSettings(QString folder, QString title, const config::KeyRing& keys,
                  QString cacheFolder = {});

    // Moves the files an earlier version kept in `earlierFolder` (the
    // temporary folder, emptied at every reboot) to their places, unless
    // files are there already.
    void adoptEarlierFiles(const QString& earlierFolder) const;

    static const QStringList& resolutionList();
    static constexpr int kDefaultResolutionIndex = 8;

    QString settingsFilePath() const;
    QString cacheFilePath() const;

    void ReadSettings();
    void SaveSettings() const;
    // The highest Serial of signed updates this player's launcher accepted;
    // kept apart from the player's choices and written on its own.
    qint64 ReadUpdateSerial() const;
    void SaveUpdateSerial(qint64 serial) const;

    void ReadServerListCache();
    void SaveServerListCache() const;
    void FillResolutionList(const IResolutionComboboxes& form);
    void ResolutionComboboxChange(const IResolutionCombobox& combobox);

    QString SavedAccount;
    qint32 SelectedServerId = 0;
    qint32 ResolutionIndex = kDefaultResolutionIndex;
    QString g_sResolution;
    bool FullScreen = false;
    bool WaitVBlank = true;
    bool Do3D = true;
    quint8 InterfaceStyle = 0; // 0: classic interface
    qint32 ScreenWidth = 1024;
    qint32 ScreenHeight = 768;
    // The player chose the values above in the settings dialog: they are
    // stored and win over the server configuration's defaults.
    bool DisplayChosen = false;
    QString CachedServerList;

private:
    QString filePath(const QString& extension) const;
    void readDisplayChoice(const os::ProfileFile& file);
    void prepareSettingsFile() const;

    QString m_folder;
    QString m_title;
    QString m_fileName;
    const config::KeyRing& m_keys;
    QString m_cacheFolder;
    // The server id the file held: a run that chose no server (0) saves this
    // one again instead of forgetting the player's server.
    qint32 m_readServerId = 0;
};

} // namespace localsettings
