#pragma once

#include "catalogue/SignedUpdates.h"
#include "update/DownloadSink.h"

#include <QByteArray>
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
    // when listed here with its digest, and the client's version document is
    // taken only when it is the one named here, if one is.
    std::optional<catalogue::SignedDownloads> signedDownloads;
    // Free space a package whose size is not signed leaves on the disk.
    qint64 diskReserve = kDiskReserveBytes;
};

} // namespace update
