#pragma once

#include "app/core/BlowfishConstruction.h"
#include "app/core/BuildSettings.h"

#include <QIODevice>

namespace core {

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

// The five keys of the build settings, derived once.
class KeyRing {
public:
    explicit KeyRing(const BuildSettings& settings, NonceSource nonce = systemNonce);

    const BlowfishKey& ConfigOuterKey() const { return m_configOuter; }
    const BlowfishKey& ConfigInnerKey() const { return m_configInner; }
    const BlowfishKey& SkinKey() const { return m_skin; }
    const BlowfishKey& LaunchKey() const { return m_launch; }
    const BlowfishKey& MasterKey() const { return m_master; }
    const NonceSource& nonceSource() const { return m_nonce; }

    // A key by its settings name ("MasterKey", "LaunchKey", ...), or null.
    const BlowfishKey* byName(const QString& name) const;

    QByteArray MasterEncryptString(const QString& text) const;
    QString MasterDecryptString(QByteArrayView base64) const;
    QByteArray EncryptLaunchRecord(QByteArrayView record) const;

private:
    BlowfishKey m_configOuter;
    BlowfishKey m_configInner;
    BlowfishKey m_skin;
    BlowfishKey m_launch;
    BlowfishKey m_master;
    NonceSource m_nonce;
};

} // namespace core
