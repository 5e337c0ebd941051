#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace demo {

// What a run spoils in what it publishes, to show a keyed launcher refusing it.
enum class Tamper {
    None,
    Text,
    Signature,
    ServedFile,
    UnlistedPackage,
    LauncherDigest,
    VersionDocument,
    Expired,
};
std::optional<Tamper> tamperNamed(const QString& name);

// The operator's signing of the demo's updates.
struct Signing {
    QByteArray privateKeyPem;
    qint64 serial = 1;
    Tamper tamper = Tamper::None;
};

// The signed "updates" member, as `launcher-tool sign updates` makes it, with
// an "Expires" a week ahead (a day past, signed a week before that, for an
// expired document) and its text or signature spoiled when the signing asks
// for it. Empty with the reason in `error` when the updates cannot be signed.
QJsonObject signedUpdatesMember(QJsonObject updates, const Signing& signing, QString& error);

} // namespace demo
