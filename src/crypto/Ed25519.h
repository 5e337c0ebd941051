#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QByteArrayView>

namespace crypto {

// Ed25519 through OpenSSL: the operator signs the update documents, the
// launcher checks them with the public key it carries.
namespace ed25519 {

inline constexpr qsizetype kPublicKeySize = 32;
inline constexpr qsizetype kSignatureSize = 64;

// A new private key as PEM (PKCS #8).
base::Result<QByteArray> generatePrivateKeyPem();
// The 32 raw bytes of the public key of a PEM private key.
base::Result<QByteArray> publicKeyOf(QByteArrayView privateKeyPem);
base::Result<QByteArray> sign(QByteArrayView privateKeyPem, QByteArrayView message);
// False for a key or signature of the wrong size as for a signature that does not match.
bool verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature);

// The public key's text form: base64 of its 32 raw bytes; a failure for any other text.
base::Result<QByteArray> publicKeyFromBase64(const QString& text);

} // namespace ed25519

} // namespace crypto
