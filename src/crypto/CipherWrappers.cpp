/*
 * Adapts the Blowfish construction to the forms callers hold: text becomes UTF-16LE bytes, then
 * ciphertext, then Base64, and decryption runs that chain backwards. The text functions report no
 * damage; they yield wrong or empty text.
 */
#include "crypto/CipherWrappers.h"

#include "crypto/Base64Text.h"
#include "crypto/TextBytes.h"

namespace crypto {

QByteArray BlowfishEncryptString(const QString& text, const BlowfishKey& key,
                                 const NonceSource& nonce) {
    return toBase64Text(blowfishEncrypt(utf16leBytes(text), key, nonce));
}

QString BlowfishDecryptString(QByteArrayView base64, const BlowfishKey& key) {
    return fromUtf16leBytes(blowfishDecrypt(fromBase64Text(base64), key));
}

QByteArray BlowfishEncryptMemory(QByteArrayView data, const BlowfishKey& key,
                                 const NonceSource& nonce) {
    return toBase64Text(blowfishEncrypt(data, key, nonce));
}

// Takes raw ciphertext, not the Base64 that BlowfishDecryptString expects.
bool BlowfishDecryptStream(QIODevice& in, QIODevice& out, const BlowfishKey& key) {
    // The stolen tail needs the end of the input, so the whole input is read.
    if (!in.seek(0))
        return false;
    const QByteArray cipher = in.readAll();
    const QByteArray plain = blowfishDecrypt(cipher, key);
    // A short write counts as failure, though bytes already written stay in `out`.
    return out.write(plain) == plain.size();
}

} // namespace crypto
