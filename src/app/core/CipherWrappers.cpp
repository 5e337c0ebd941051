/*
 * Joins the Blowfish functions to the forms callers need: text as UTF-16LE bytes, ciphertext as
 * Base64, or whole devices. Encrypting converts to bytes, enciphers and then encodes, and
 * decrypting undoes these in reverse order. KeyRing derives its keys in the constructor and runs
 * the same helpers with its own keys and nonce source.
 */
#include "app/core/CipherWrappers.h"

#include "app/core/Base64Text.h"
#include "app/core/TextBytes.h"

namespace core {

namespace {

// Settings are validated when parsed, so every key text is non-empty.
BlowfishKey keyOf(const QString& password) {
    return BlowfishKey::fromPassword(password).value();
}

} // namespace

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

bool BlowfishDecryptStream(QIODevice& in, QIODevice& out, const BlowfishKey& key) {
    // The stolen tail needs the end of the input, so the whole input is read.
    if (!in.seek(0))
        return false;
    const QByteArray cipher = in.readAll();
    const QByteArray plain = blowfishDecrypt(cipher, key);
    // A short write and the -1 of a failed write both differ from the plaintext size, so both give
    // false.
    return out.write(plain) == plain.size();
}

KeyRing::KeyRing(const BuildSettings& settings, NonceSource nonce)
    : m_configOuter(keyOf(settings.ConfigOuterKey)), m_configInner(keyOf(settings.ConfigInnerKey)),
      m_skin(keyOf(settings.SkinKey)), m_launch(keyOf(settings.LaunchKey)),
      m_master(keyOf(settings.MasterKey)), m_nonce(std::move(nonce)) {}

// Names are matched exactly, including case. The pointer refers to a member of this ring and is
// valid only as long as the ring lives.
const BlowfishKey* KeyRing::byName(const QString& name) const {
    if (name == QLatin1String("ConfigOuterKey"))
        return &m_configOuter;
    if (name == QLatin1String("ConfigInnerKey"))
        return &m_configInner;
    if (name == QLatin1String("SkinKey"))
        return &m_skin;
    if (name == QLatin1String("LaunchKey"))
        return &m_launch;
    if (name == QLatin1String("MasterKey"))
        return &m_master;
    return nullptr;
}

QByteArray KeyRing::MasterEncryptString(const QString& text) const {
    // Passes the ring's own nonce source; leaving it out would fall back to systemNonce.
    return BlowfishEncryptString(text, m_master, m_nonce);
}

QString KeyRing::MasterDecryptString(QByteArrayView base64) const {
    return BlowfishDecryptString(base64, m_master);
}

// Enciphers the record's bytes as they are, without the UTF-16LE step that MasterEncryptString
// takes.
QByteArray KeyRing::EncryptLaunchRecord(QByteArrayView record) const {
    return BlowfishEncryptMemory(record, m_launch, m_nonce);
}

} // namespace core
