#include "support/PackedLauncher.h"

#include "config/BuildSettings.h"

namespace testsupport {

QByteArray packedLauncher(const config::OperatorConfiguration& record, const QByteArray& sections) {
    const config::KeyRing keys(config::BuildSettings::compiledIn());
    QByteArray file(512, 'x');
    file.replace(0, 2, "MZ");
    // Taken before anything is appended, so the trailer records 512 whatever the sections add.
    const auto imageSize = static_cast<qint32>(file.size());
    file += sections;
    file += config::EncryptConfigBlock(record, keys);
    file += config::Trailer{imageSize, 0, 0, config::Trailer::kFlag}.toBytes();
    return file;
}

} // namespace testsupport
