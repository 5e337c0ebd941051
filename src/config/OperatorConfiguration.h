/*
 * Gives the operator's record as plain members, with conversion to and from its fixed binary form.
 */
#pragma once

#include "config/RecordLayout.h"

namespace config {

// The operator's configuration record appended to the launcher (2332 bytes).
struct OperatorConfiguration {
    // The last text, sSdkChannel, ends at 2075 + 256 = 2331; one more byte makes the size a
    // multiple of 4.
    static constexpr qsizetype kSize = 2332;

    // Member order is free: the table reaches members by pointer, so only its offsets fix the
    // binary layout.
    QString sTitle;
    QString ServerListURL;
    QString ServerListURL2;
    QString ServerListURL3;
    qint32 nSkinSize = 0;
    qint32 nSkinOffset = 0;
    QString sAppName;
    QString sHomePage;
    QString sConfigAddress;
    QString sGameAddress;
    QString sSignKey;
    qint32 nGMNum = 0;
    qint32 nGMChannel = 0;
    QString sPlatform;
    QString sCpGameId;
    QString sSubject;
    QString sGameId;
    QString sAgentId;
    QString sPromoteId;
    QString sSdkAppId;
    QString sSdkAppKey;
    QString sSdkChannel;

    static const RecordFields<OperatorConfiguration>& fields();
    // `bytes` holds at least kSize bytes.
    static OperatorConfiguration fromBytes(QByteArrayView bytes);
    // The result has exactly kSize bytes; texts over their capacity are cut.
    QByteArray toBytes() const;
};

} // namespace config
