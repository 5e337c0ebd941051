#pragma once

#include <QDateTime>
#include <QString>

namespace sys {

// True when a dotted IPv4 address occurs anywhere in the text.
bool IsIPv4Address(const QString& text);
// The last IPv4 address the name resolves to; empty when it does not resolve.
QString ResolveHost(const QString& name);
// Seconds since 1970-01-01 UTC of the given moment, for signed requests.
qint64 LocalToUnixTime(const QDateTime& moment = QDateTime::currentDateTime());

} // namespace sys
