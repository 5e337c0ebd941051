#pragma once

#include "crypto/BlowfishConstruction.h"

#include <QIODevice>

namespace crypto {

// Base64 text of the ciphertext of the text's UTF-16LE bytes.
QByteArray BlowfishEncryptString(const QString& text, const BlowfishKey& key,
                                 const NonceSource& nonce = systemNonce);
// The text whose UTF-16LE bytes are the plaintext; a final odd byte is dropped.
QString BlowfishDecryptString(QByteArrayView base64, const BlowfishKey& key);
QByteArray BlowfishEncryptMemory(QByteArrayView data, const BlowfishKey& key,
                                 const NonceSource& nonce = systemNonce);
// Reads `in` from its start and appends the plaintext to `out` at its
// current position. False when either device fails.
bool BlowfishDecryptStream(QIODevice& in, QIODevice& out, const BlowfishKey& key);

} // namespace crypto
