#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace config {

// Keys, secrets, endpoints, alphabets and switches fixed when the launcher is
// built. Library code receives them as a value; nothing reads them globally.
struct BuildSettings {
    // Blowfish-construction passwords.
    QString ConfigOuterKey;
    QString ConfigInnerKey;
    QString SkinKey;
    QString LaunchKey;
    QString MasterKey;
    // XXTEA key of the game client's parameter file (ASCII).
    QByteArray ParamFileKey;
    // MD5 signing secrets.
    QString CatalogueSignKey;
    QString PlatformSignKey;

    QByteArray GateAlphabet;        // 64 distinct printable ASCII characters, no '='
    QByteArray GateDefaultPassword; // ASCII
    QByteArray HandshakeKey1Text;   // Base64, enciphered with MasterKey
    QByteArray HandshakeKey2Text;

    QString PlatformBaseUrl;
    QString NetDisk360Url;
    QString AlbumDetailUrl;

    bool QQLoginEnabled = false;
    bool WeChatLoginEnabled = false;

    unsigned AnsiCodePage = 936;

    // Scrambled catalogue documents: each code unit that stands for a character.
    QHash<char16_t, QChar> ModSubstitution;

    // Parses the INI text of a settings file; every key must be present and valid.
    static base::Result<BuildSettings> parse(QByteArrayView iniText);
    // Parses the substitution table: lines of a character (or the word SPACE),
    // a tab and the code units (hexadecimal, blank-separated) that stand for it.
    static base::Result<QHash<char16_t, QChar>> parseModSubstitution(QByteArrayView tsvText);
    // The settings this program was built with.
    static const BuildSettings& compiledIn();
};

} // namespace config
