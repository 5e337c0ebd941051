/*
 * Builds request addresses for the catalogue service by appending a time and an MD5 signature made
 * from that same time and the sign key. The gateway's signature covers just these two, while a
 * document's also covers a shortened form of its path.
 */
#include "catalogue/CatalogueAddresses.h"

#include "crypto/MD5.h"

namespace catalogue {

namespace {

// Everything from the first "/" after the host up to a "?" or "#".
QString addressPath(const QString& address) {
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    const qsizetype slash = address.indexOf(QLatin1Char('/'), scheme < 0 ? 0 : scheme + 3);
    if (slash < 0)
        return QString();
    qsizetype end = address.size();
    for (QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = address.indexOf(stop, slash);
        if (at >= 0)
            end = std::min(end, at);
    }
    return address.mid(slash, end - slash);
}

QString withoutFirst(QString text, const QString& part) {
    const qsizetype at = text.indexOf(part);
    if (at >= 0)
        text.remove(at, part.size());
    return text;
}

} // namespace

QString GatewayAddress(const QString& mainAddress, const QString& signKey, qint64 time) {
    const QString t = QString::number(time);
    const QString sign =
        crypto::MD5LowerHex(QStringLiteral("key=") + signKey + QStringLiteral("&time=") + t);
    return mainAddress + QStringLiteral("?time=") + t + QStringLiteral("&sign=") + sign +
           QStringLiteral("&type=getaway");
}

QString DocumentAddress(const QString& address, DocumentKind kind, const QString& signKey,
                        qint64 time) {
    const QString variant = kind == DocumentKind::ModList
                                ? QStringLiteral("/gsl/auth/mod_list_auth")
                                : QStringLiteral("/gsl/auth/server_list_auth");
    // Just the signed text is shortened; the request keeps the full address. For a mod list,
    // "/gsl/auth/mod_list_auth/gsl/main/a.json" loses the variant, then "/gsl/main/", and "a.json"
    // is signed.
    const QString data =
        withoutFirst(withoutFirst(addressPath(address), variant), QStringLiteral("/gsl/main/"));
    const QString t = QString::number(time);
    const QString sign =
        crypto::MD5LowerHex(QStringLiteral("data=") + data + QStringLiteral("&key=") + signKey +
                            QStringLiteral("&time=") + t);
    return address + QStringLiteral("?time=") + t + QStringLiteral("&sign=") + sign;
}

} // namespace catalogue
