/*
 * Derives one Blowfish key per password when the ring is built, then lends the keys out or
 * enciphers with them, so callers need not handle the passwords.
 */
#include "config/KeyRing.h"

#include "crypto/CipherWrappers.h"

namespace config {

namespace {

// Settings are validated when parsed, so every key text is non-empty.
crypto::BlowfishKey keyOf(const QString& password) {
    // value() is taken unchecked, so the settings must come from a successful
    // BuildSettings::parse; a default-constructed BuildSettings has empty key texts.
    return crypto::BlowfishKey::fromPassword(password).value();
}

} // namespace

KeyRing::KeyRing(const BuildSettings& settings, crypto::NonceSource nonce)
    : m_configOuter(keyOf(settings.ConfigOuterKey)), m_configInner(keyOf(settings.ConfigInnerKey)),
      m_skin(keyOf(settings.SkinKey)), m_launch(keyOf(settings.LaunchKey)),
      m_master(keyOf(settings.MasterKey)), m_nonce(std::move(nonce)) {}

// Names must match exactly, including case. The pointer leads into this ring and must not outlive
// it. Other [Keys] settings, such as ParamFileKey, give null.
const crypto::BlowfishKey* KeyRing::byName(const QString& name) const {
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

// Encryption takes the ring's nonce source; decryption below needs only the key.
QByteArray KeyRing::MasterEncryptString(const QString& text) const {
    return crypto::BlowfishEncryptString(text, m_master, m_nonce);
}

QString KeyRing::MasterDecryptString(QByteArrayView base64) const {
    return crypto::BlowfishDecryptString(base64, m_master);
}

QByteArray KeyRing::EncryptLaunchRecord(QByteArrayView record) const {
    return crypto::BlowfishEncryptMemory(record, m_launch, m_nonce);
}

} // namespace config
