#pragma once

#include "config/KeyRing.h"

namespace localsettings {

// The server list cache file: one line of Base64 text, the list enciphered
// with MasterKey, followed by CR LF.
QByteArray encodeServerListCache(const QString& serverList, const config::KeyRing& keys);
// The file's lines joined with commas and deciphered; empty when nothing
// deciphers.
QString decodeServerListCache(QByteArrayView fileContent, const config::KeyRing& keys);

} // namespace localsettings
