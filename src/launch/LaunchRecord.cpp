#include "launch/LaunchRecord.h"

#include "crypto/Base64Text.h"

namespace launch {

const config::RecordFields<LaunchRecord>& LaunchRecord::fields() {
    using R = LaunchRecord;
    using T = config::TextField<R>;
    static const config::RecordFields<R> table = {
        {"ServerName", 0, T{&R::ServerName, 30}},
        {"ServerIP", 31, T{&R::ServerIP, 30}},
        {"ServerKey", 62, T{&R::ServerKey, 100}},
        {"Tag", 196, &R::Tag},
        {"ResFolder", 297, T{&R::ResFolder, 50}},
        {"ServerPort", 348, &R::ServerPort},
        {"FullScreen", 352, &R::FullScreen},
        {"WaitVBlank", 353, &R::WaitVBlank},
        {"Do3D", 354, &R::Do3D},
        {"EnabledMini", 355, &R::EnabledMini},
        {"ScreenWidth", 356, &R::ScreenWidth},
        {"ScreenHeight", 360, &R::ScreenHeight},
        {"InterfaceStyle", 364, &R::InterfaceStyle},
        {"ClientType", 372, &R::ClientType},
        {"AutoClientType", 374, &R::AutoClientType},
        {"Fixed9", 375, &R::Fixed9},
        {"AssistantKind", 632, &R::AssistantKind},
        {"Extra", 634, T{&R::Extra, 127}},
    };
    return table;
}

LaunchRecord LaunchRecord::fromBytes(QByteArrayView bytes) {
    return config::decodeRecord<LaunchRecord>(bytes);
}

QByteArray LaunchRecord::toBytes() const {
    return config::encodeRecord(*this);
}

base::Result<LaunchRecord> DecryptLaunchRecord(QByteArrayView base64, const config::KeyRing& keys) {
    const QByteArray plain =
        crypto::blowfishDecrypt(crypto::fromBase64Text(base64.trimmed()), keys.LaunchKey());
    if (plain.size() != LaunchRecord::kSize)
        return base::Result<LaunchRecord>::failure(
            QStringLiteral("the text deciphers to %1 bytes, not a %2-byte launch record")
                .arg(plain.size())
                .arg(LaunchRecord::kSize));
    return LaunchRecord::fromBytes(plain);
}

} // namespace launch
