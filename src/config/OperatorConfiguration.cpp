/*
 * Maps the operator's record to fixed byte offsets; one table serves both reading and writing
 * through the templates of RecordLayout.h.
 */
#include "config/OperatorConfiguration.h"

namespace config {

const RecordFields<OperatorConfiguration>& OperatorConfiguration::fields() {
    using R = OperatorConfiguration;
    // A text of capacity n takes n + 1 bytes: sTitle at 101 ends at 202, where ServerListURL
    // starts. Integers lie on multiples of 4, so ServerListURL3 ends at 970 but nSkinSize starts
    // at 972. Bytes 0 to 100 and 1521 to 1541 belong to no field.
    static const RecordFields<R> table = {
        {"sTitle", 101, TextField<R>{&R::sTitle, 100}},
        {"ServerListURL", 202, TextField<R>{&R::ServerListURL, 255}},
        {"ServerListURL2", 458, TextField<R>{&R::ServerListURL2, 255}},
        {"ServerListURL3", 714, TextField<R>{&R::ServerListURL3, 255}},
        {"nSkinSize", 972, &R::nSkinSize},
        {"nSkinOffset", 976, &R::nSkinOffset},
        {"sAppName", 980, TextField<R>{&R::sAppName, 20}},
        {"sHomePage", 1001, TextField<R>{&R::sHomePage, 100}},
        {"sConfigAddress", 1102, TextField<R>{&R::sConfigAddress, 100}},
        {"sGameAddress", 1203, TextField<R>{&R::sGameAddress, 100}},
        {"sSignKey", 1304, TextField<R>{&R::sSignKey, 100}},
        {"nGMNum", 1408, &R::nGMNum},
        {"nGMChannel", 1412, &R::nGMChannel},
        {"sPlatform", 1416, TextField<R>{&R::sPlatform, 20}},
        {"sCpGameId", 1437, TextField<R>{&R::sCpGameId, 20}},
        {"sSubject", 1458, TextField<R>{&R::sSubject, 20}},
        {"sGameId", 1479, TextField<R>{&R::sGameId, 20}},
        {"sAgentId", 1500, TextField<R>{&R::sAgentId, 20}},
        {"sPromoteId", 1542, TextField<R>{&R::sPromoteId, 20}},
        {"sSdkAppId", 1563, TextField<R>{&R::sSdkAppId, 255}},
        {"sSdkAppKey", 1819, TextField<R>{&R::sSdkAppKey, 255}},
        {"sSdkChannel", 2075, TextField<R>{&R::sSdkChannel, 255}},
    };
    return table;
}

OperatorConfiguration OperatorConfiguration::fromBytes(QByteArrayView bytes) {
    return decodeRecord<OperatorConfiguration>(bytes);
}

// Starts from zeros, so bytes outside the fields come out as 0 even if the record once read had
// other values there.
QByteArray OperatorConfiguration::toBytes() const {
    return encodeRecord(*this);
}

} // namespace config
