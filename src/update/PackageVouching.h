#pragma once

#include <QString>

namespace update {

struct DownloadEnvironment;

enum class Vouching { Vouched, Unlisted, Mismatch };

// Whether a downloaded package may be unpacked: any package for a launcher
// without an update key; else only one the signed updates list, with the
// SHA-256 they give. A refusal is logged.
Vouching vouchPackage(const QString& package, const DownloadEnvironment& environment);
// The size the signed updates give the package, or -1.
qint64 signedPackageSize(const QString& package, const DownloadEnvironment& environment);

} // namespace update
