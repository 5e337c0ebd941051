#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QString>

namespace sys {

// True when a dotted IPv4 address occurs anywhere in the text.
bool IsIPv4Address(const QString& text);
// The last IPv4 address of the name's answer, in the answer's order; empty
// when it does not resolve.
QString ResolveHost(const QString& name);
// The last IPv4 address of an answer, as dotted text; empty when there is none.
QString LastIPv4Address(const QList<QHostAddress>& answer);
// Seconds since 1970-01-01 UTC of the given moment, for signed requests.
qint64 LocalToUnixTime(const QDateTime& moment = QDateTime::currentDateTime());

} // namespace sys
