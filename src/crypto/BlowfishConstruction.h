#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The symmetric construction shared with the operator's tool and the game
// client: Blowfish keyed from a text password, CBC with an 8-byte random
// nonce as IV, ciphertext stealing for a final partial block and 8-bit CFB
// for messages shorter than one block. Output = nonce + body of the input's
// length; an empty input gives an empty output.
namespace crypto {

class BlowfishKey {
public:
    // The UTF-16LE bytes of the password, or their SHA-1 digest when longer
    // than 56 bytes. An empty password gives no key.
    static std::optional<BlowfishKey> fromPassword(const QString& password);

    const QByteArray& bytes() const { return m_bytes; }

private:
    explicit BlowfishKey(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    QByteArray m_bytes;
};

inline constexpr qsizetype kBlowfishNonceSize = 8;

// Yields the 8-byte nonce of one encryption.
using NonceSource = std::function<QByteArray()>;
QByteArray systemNonce();

QByteArray blowfishEncrypt(QByteArrayView plain, const BlowfishKey& key,
                           const NonceSource& nonce = systemNonce);
// Never fails: a wrong key or damaged input yields wrong bytes; an input of
// at most 8 bytes yields nothing.
QByteArray blowfishDecrypt(QByteArrayView cipher, const BlowfishKey& key);

} // namespace crypto
