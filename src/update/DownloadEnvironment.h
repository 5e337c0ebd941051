#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace sys {
class FirstAid;
}

namespace update {

// What a downloader run works with, taken from the catalogue, the appended
// configuration and the build settings when the run starts.
struct DownloadEnvironment {
    QString gameFolder; // g_sTarnPath, ending in a separator
    QString gameType;
    QString WinUrl; // download address of the mod information
    QString Ver;    // its package version, appended to package addresses
    QString sAppName;
    qint32 nGMChannel = 0;
    qint32 nGMNum = 0;
    QByteArray paramFileKey;
    unsigned codePage = 936;
    bool windows64 = true;
    sys::FirstAid* firstAid = nullptr; // needed by first-aid runs only
    // Set when the launcher carries an update key: a package is unpacked only
    // when listed here (file name -> SHA-256) with its digest.
    std::optional<QHash<QString, QString>> packageDigests;
};

} // namespace update
