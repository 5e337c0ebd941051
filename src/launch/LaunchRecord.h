#pragma once

#include "config/KeyRing.h"
#include "config/RecordLayout.h"

namespace launch {

// The 764-byte record handed to the game client on its command line.
struct LaunchRecord {
    static constexpr qsizetype kSize = 764;

    QString ServerName;
    QString ServerIP;
    QString ServerKey;
    quint16 Tag = 0x4201;
    QString ResFolder;
    qint32 ServerPort = 0;
    bool FullScreen = false;
    bool WaitVBlank = false;
    bool Do3D = false;
    bool EnabledMini = false;
    qint32 ScreenWidth = 0;
    qint32 ScreenHeight = 0;
    quint8 InterfaceStyle = 0;
    quint8 ClientType = 0;
    quint8 AutoClientType = 0;
    quint8 Fixed9 = 9;
    quint8 AssistantKind = 0;
    QString Extra;

    static const config::RecordFields<LaunchRecord>& fields();
    static LaunchRecord fromBytes(QByteArrayView bytes); // at least kSize bytes
    // All bytes outside the fields are zero.
    QByteArray toBytes() const;
};

// The Base64 text of the command line back into the record; fails when the
// text does not decipher to exactly one record.
base::Result<LaunchRecord> DecryptLaunchRecord(QByteArrayView base64, const config::KeyRing& keys);

} // namespace launch
