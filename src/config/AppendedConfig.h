#pragma once

#include "base/Result.h"
#include "config/KeyRing.h"
#include "config/OperatorConfiguration.h"

#include <optional>

namespace os {
class SharedReadFile;
}

namespace config {

// The 16 bytes that end the appended data.
struct Trailer {
    static constexpr qsizetype kSize = 16;
    static constexpr qint32 kFlag = 99999999;

    qint32 FileSize = 0;
    qint32 Archive32Size = 0;
    qint32 Archive64Size = 0;
    qint32 Flag = 0;

    static Trailer fromBytes(QByteArrayView bytes);
    QByteArray toBytes() const;
};

// Where the appended parts lie in an executable.
struct AppendedLayout {
    qint32 N = 0; // bytes between the end of the trailer and the end of the file
    Trailer trailer;
    qint64 configOffset = 0;
    qint64 archive32Offset = 0;
    qint64 archive64Offset = 0;
};

inline constexpr qsizetype kConfigBlockSize = 2348;

// The operator's public update key, packed just before the configuration
// block, where launchers packed without one have their image or skin:
// readers that do not know it never look there.
struct UpdateKeySection {
    static constexpr qsizetype kKeySize = 32;
    static constexpr char kTag[] = "UPDKEY01";
    static constexpr qsizetype kTagSize = sizeof kTag - 1;
    static constexpr qsizetype kSize = kKeySize + kTagSize;

    static QByteArray encode(QByteArrayView publicKey);
};

// The lowest Serial of signed updates the launcher takes, packed just before
// the update key section: launchers that read only the key never look there.
struct UpdateSerialSection {
    static constexpr qsizetype kSerialSize = 8; // little-endian, 0 to 2^53 - 1
    static constexpr char kTag[] = "UPDSER01";
    static constexpr qsizetype kTagSize = sizeof kTag - 1;
    static constexpr qsizetype kSize = kSerialSize + kTagSize;
    static constexpr qint64 kLargest = 9007199254740991; // what a JSON number holds exactly

    static QByteArray encode(qint64 serial);
};

// The record enciphered with the inner, then the outer configuration key.
QByteArray EncryptConfigBlock(const OperatorConfiguration& record, const KeyRing& keys);
OperatorConfiguration DecryptConfigBlock(QByteArrayView block, const KeyRing& keys);

// The certificate table (Authenticode area) named by a PE image's headers;
// {0, 0} for a file that is not a PE image or has no such table.
struct CertificateEntry {
    qint32 offset = 0;
    qint32 size = 0;
};
base::Result<CertificateEntry> ReadCertificateEntry(os::SharedReadFile& file);
// The same from an image's bytes in memory.
CertificateEntry ReadCertificateEntry(QByteArrayView image);

// Reads the configuration the operator's tool appended to a launcher.
class AppendedConfig {
public:
    AppendedConfig(QString executablePath, const KeyRing& keys);

    const QString& executablePath() const { return m_path; }

    // Computed once and remembered.
    base::Result<qint32> LocateTrailer(os::SharedReadFile& file);
    base::Result<AppendedLayout> ReadLayout();
    base::Result<OperatorConfiguration> ReadExeInfo();
    // As ReadExeInfo, with the run-log lines of the controller's first read.
    base::Result<OperatorConfiguration> LoadExeInfo();
    // The public key update documents must be signed with; none when the
    // operator packed the launcher without one. A section that is there but
    // cannot be read is a failure, never "none".
    base::Result<std::optional<QByteArray>> ReadUpdateKey();
    // The lowest Serial the operator packed beside the key; 0 when none.
    base::Result<qint64> ReadUpdateSerial();

private:
    base::Result<AppendedLayout> readLayout(os::SharedReadFile& file);
    // The bytes of a tagged section that ends `end` bytes into the file: none
    // when no section of that kind is there, a failure when one with another
    // version of the tag is.
    base::Result<std::optional<QByteArray>> readSection(os::SharedReadFile& file, qint64 end,
                                                        qsizetype size, QByteArrayView tag);

    QString m_path;
    const KeyRing& m_keys;
    std::optional<qint32> m_n;
};

} // namespace config
