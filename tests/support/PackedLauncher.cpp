#include "support/PackedLauncher.h"

#include "app/core/BuildSettings.h"

namespace testsupport {

QByteArray packedLauncher(const core::TExecutableStructure& record) {
    const core::KeyRing keys(core::BuildSettings::compiledIn());
    QByteArray file(512, 'x');
    file.replace(0, 2, "MZ");
    const auto imageSize = static_cast<qint32>(file.size());
    file += core::EncryptConfigBlock(record, keys);
    file += core::Trailer{imageSize, 0, 0, core::Trailer::kFlag}.toBytes();
    return file;
}

} // namespace testsupport
