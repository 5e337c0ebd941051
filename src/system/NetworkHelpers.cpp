/*
 * Small address and time helpers; ResolveHost looks a name up and lets LastIPv4Address choose from
 * the answer.
 */
#include "system/NetworkHelpers.h"

#include "system/Diagnostics.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>

namespace sys {

bool IsIPv4Address(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(((?:(?:25[0-5]|2[0-4]\d|((1\d{2})|([1-9]?\d)))\.){3}(?:25[0-5]|2[0-4]\d|((1\d{2})|([1-9]?\d)))))"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() && match.capturedLength() > 0;
}

QString LastIPv4Address(const QList<QHostAddress>& answer) {
    QString result;
    // Each IPv4 hit overwrites the one before, and IPv6 entries are skipped.
    for (const QHostAddress& address : answer)
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            result = address.toString();
    return result;
}

QString ResolveHost(const QString& name) {
    // This lookup blocks the calling thread until it is answered or fails.
    const QHostInfo info = QHostInfo::fromName(name);
    if (info.error() != QHostInfo::NoError) {
        qCDebug(lcSystem) << "cannot resolve" << name << info.errorString();
        return {};
    }
    return LastIPv4Address(info.addresses());
}

qint64 LocalToUnixTime(const QDateTime& moment) {
    // The true Unix time, whatever the machine's time zone.
    return moment.toSecsSinceEpoch();
}

} // namespace sys
