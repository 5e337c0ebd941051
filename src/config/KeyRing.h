/*
 * Holds the launcher's derived Blowfish keys together with the nonce source that its encryption
 * methods use, so code handed a ring can encipher without seeing the passwords.
 */
#pragma once

#include "config/BuildSettings.h"
#include "crypto/BlowfishConstruction.h"

namespace config {

// The five keys of the build settings, derived once.
class KeyRing {
public:
    // A caller may pass its own nonce source in place of the system one.
    explicit KeyRing(const BuildSettings& settings,
                     crypto::NonceSource nonce = crypto::systemNonce);

    // The accessors return references into the ring, so it must outlive whoever keeps them.
    // AppendedConfig stores a reference to the ring itself, which sets the same condition.
    const crypto::BlowfishKey& ConfigOuterKey() const { return m_configOuter; }
    const crypto::BlowfishKey& ConfigInnerKey() const { return m_configInner; }
    const crypto::BlowfishKey& SkinKey() const { return m_skin; }
    const crypto::BlowfishKey& LaunchKey() const { return m_launch; }
    const crypto::BlowfishKey& MasterKey() const { return m_master; }
    const crypto::NonceSource& nonceSource() const { return m_nonce; }

    // A key by its settings name ("MasterKey", "LaunchKey", ...), or null.
    const crypto::BlowfishKey* byName(const QString& name) const;

    QByteArray MasterEncryptString(const QString& text) const;
    QString MasterDecryptString(QByteArrayView base64) const;
    QByteArray EncryptLaunchRecord(QByteArrayView record) const;

private:
    crypto::BlowfishKey m_configOuter;
    crypto::BlowfishKey m_configInner;
    crypto::BlowfishKey m_skin;
    crypto::BlowfishKey m_launch;
    crypto::BlowfishKey m_master;
    crypto::NonceSource m_nonce;
};

} // namespace config
