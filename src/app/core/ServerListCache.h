#pragma once

#include "app/core/CipherWrappers.h"

namespace core {

// The server list cache file: one line of Base64 text, the list enciphered
// with MasterKey, followed by CR LF.
QByteArray encodeServerListCache(const QString& serverList, const KeyRing& keys);
// The file's lines joined with commas and deciphered; empty when nothing
// deciphers.
QString decodeServerListCache(QByteArrayView fileContent, const KeyRing& keys);

} // namespace core
