/*
 * Wraps the demo's updates in a signed member and, on request, damages the result. The expiry is
 * added before signing, so the signature covers it; text and signature are spoiled afterwards, so
 * they no longer match. The other kinds of tampering leave the member as signed.
 */
#include "DemoSigning.h"

#include "catalogue/SignedUpdates.h"

#include <QDateTime>
#include <QJsonDocument>

namespace demo {

std::optional<Tamper> tamperNamed(const QString& name) {
    // Tamper::None has no name here, so "none" gives nullopt just as an unknown word does.
    const std::pair<const char*, Tamper> names[] = {
        {"text", Tamper::Text},
        {"signature", Tamper::Signature},
        {"served-file", Tamper::ServedFile},
        {"unlisted-package", Tamper::UnlistedPackage},
        {"launcher-digest", Tamper::LauncherDigest},
        {"version-document", Tamper::VersionDocument},
        {"expired", Tamper::Expired},
    };
    for (const auto& [text, tamper] : names)
        if (name == QLatin1String(text))
            return tamper;
    return std::nullopt;
}

QJsonObject signedUpdatesMember(QJsonObject updates, const Signing& signing, QString& error) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool expired = signing.tamper == Tamper::Expired;
    // On 10 June an expired document ends on 9 June and is signed as of 2 June, which keeps the
    // usual seven days.
    const QDateTime expires = expired ? now.addDays(-1) : now.addDays(7);
    updates.insert(QStringLiteral("Expires"), expires.toString(Qt::ISODate));
    const QByteArray text = QJsonDocument(updates).toJson(QJsonDocument::Compact);
    auto member = catalogue::signUpdatesText(text, signing.privateKeyPem,
                                             expired ? expires.addDays(-7) : now);
    if (!member) {
        error = member.error();
        return {};
    }
    QJsonObject result = *member;
    if (signing.tamper == Tamper::Text) {
        // Still valid JSON: only the signature can tell.
        QString spoiled = result[u"signed"].toString();
        spoiled.replace(QStringLiteral("DemoPatch.dat"), QStringLiteral("DemoPatch.dax"));
        result[u"signed"] = spoiled;
    } else if (signing.tamper == Tamper::Signature) {
        QByteArray signature = QByteArray::fromBase64(result[u"signature"].toString().toLatin1());
        // Flipping one bit keeps the length and the base64 valid, so only verification can fail.
        signature[10] = static_cast<char>(signature[10] ^ 0x01);
        result[u"signature"] = QString::fromLatin1(signature.toBase64());
    }
    return result;
}

} // namespace demo
