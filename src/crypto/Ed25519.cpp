/*
 * Makes Ed25519 keys, signs messages and checks signatures through OpenSSL's EVP interface.
 * Private keys arrive as PEM and are parsed anew by readPrivateKey in publicKeyOf and sign, while
 * public keys travel as raw bytes or their Base64 text. The unique_ptr aliases release OpenSSL's
 * objects on early returns too. openSslFailure turns a failed OpenSSL call into a readable result,
 * whereas verify answers only true or false.
 */
#include "crypto/Ed25519.h"

#include <QString>
#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace crypto::ed25519 {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, ContextFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

// Reports the oldest error queued on this thread and drops the others, so that they are not blamed
// on a later call.
template <typename T> base::Result<T> openSslFailure(const char* what) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    char reason[256] = {};
    ERR_error_string_n(code, reason, sizeof reason);
    return base::Result<T>::failure(
        QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLatin1(reason)));
}

base::Result<Key> readPrivateKey(QByteArrayView pem) {
    // The BIO reads the caller's memory in place without copying it, so pem must stay alive until
    // the key is parsed.
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        return openSslFailure<Key>("cannot read the key");
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key)
        return openSslFailure<Key>("not a PEM private key");
    // The PEM reader accepts other key types as well, such as RSA; the fixed key and signature
    // sizes used by the callers hold only for Ed25519.
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return base::Result<Key>::failure(QStringLiteral("not an Ed25519 key"));
    return Key(std::move(key));
}

} // namespace

base::Result<QByteArray> generatePrivateKeyPem() {
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key)
        return openSslFailure<QByteArray>("cannot make a key");
    // No cipher is passed below, so the PEM is written unencrypted and readPrivateKey can load it
    // without a passphrase.
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return openSslFailure<QByteArray>("cannot write the key");
    char* data = nullptr;
    // data points into memory owned by the BIO, so the bytes are copied into the result before the
    // BIO is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

base::Result<QByteArray> publicKeyOf(QByteArrayView privateKeyPem) {
    const auto key = readPrivateKey(privateKeyPem);
    if (!key)
        return base::Result<QByteArray>::failure(key.error());
    QByteArray raw(kPublicKeySize, Qt::Uninitialized);
    // size goes in as the buffer's capacity and comes back as the number of bytes written.
    size_t size = static_cast<size_t>(raw.size());
    if (EVP_PKEY_get_raw_public_key(key->get(), reinterpret_cast<unsigned char*>(raw.data()),
                                    &size) != 1 ||
        size != static_cast<size_t>(kPublicKeySize))
        return openSslFailure<QByteArray>("cannot take the public key");
    return raw;
}

base::Result<QByteArray> sign(QByteArrayView privateKeyPem, QByteArrayView message) {
    const auto key = readPrivateKey(privateKeyPem);
    if (!key)
        return base::Result<QByteArray>::failure(key.error());
    // Ed25519 does its own hashing: the digest argument must be null, and the message has to be
    // passed whole in one call, not in pieces.
    DigestContext context(EVP_MD_CTX_new());
    QByteArray signature(kSignatureSize, Qt::Uninitialized);
    size_t size = static_cast<size_t>(signature.size());
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key->get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       static_cast<size_t>(message.size())) != 1)
        return openSslFailure<QByteArray>("cannot sign");
    return signature;
}

bool verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature) {
    if (publicKey.size() != kPublicKeySize || signature.size() != kSignatureSize)
        return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(publicKey.data()),
                                        static_cast<size_t>(publicKey.size())));
    DigestContext context(EVP_MD_CTX_new());
    // The comparisons with 1 are needed because EVP_DigestVerify may return a negative value on an
    // error, which a plain truth test would take for a match.
    const bool valid =
        key && context &&
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         static_cast<size_t>(signature.size()),
                         reinterpret_cast<const unsigned char*>(message.data()),
                         static_cast<size_t>(message.size())) == 1;
    // A rejected signature can leave entries in the error queue; clearing them keeps them out of a
    // later openSslFailure text.
    ERR_clear_error();
    return valid;
}

// Whitespace around the text, such as a final newline, is trimmed, but a foreign character inside
// it fails the decoding instead of being skipped. 32 bytes make 44 characters with padding.
base::Result<QByteArray> publicKeyFromBase64(const QString& text) {
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kPublicKeySize)
        return base::Result<QByteArray>::failure(
            QStringLiteral("an update key is the base64 text of 32 bytes"));
    return decoded.decoded;
}

} // namespace crypto::ed25519
