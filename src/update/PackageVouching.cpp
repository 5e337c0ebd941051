/*
 * Checks a downloaded package against the signed update list, which is keyed by bare file name, so
 * the folder it lies in plays no part. QueuedPackage takes the size before the transfer and the
 * SHA-256 verdict after it, before unpacking.
 */
#include "update/PackageVouching.h"

#include "crypto/Sha256.h"
#include "runlog/RunLog.h"
#include "update/DownloadEnvironment.h"

#include <QFileInfo>

namespace update {

qint64 signedPackageSize(const QString& package, const DownloadEnvironment& environment) {
    if (!environment.signedDownloads)
        return -1;
    return environment.signedDownloads->packages.value(QFileInfo(package).fileName()).size;
}

Vouching vouchPackage(const QString& package, const DownloadEnvironment& environment) {
    if (!environment.signedDownloads)
        return Vouching::Vouched;
    const QString name = QFileInfo(package).fileName();
    const auto& packages = environment.signedDownloads->packages;
    const auto listed = packages.constFind(name);
    if (listed == packages.constEnd()) {
        runlog::WriteLog(
            QStringLiteral("解压拒绝 %1: the signed updates do not list it").arg(name));
        return Vouching::Unlisted;
    }
    const auto digest = crypto::sha256FileHex(package);
    // A file that cannot be hashed counts as a mismatch, like a wrong digest. Hex digits compare
    // equal in either case.
    if (!digest || digest->compare(listed->sha256, Qt::CaseInsensitive) != 0) {
        runlog::WriteLog(QStringLiteral("解压拒绝 %1: SHA-256 %2, signed %3")
                             .arg(name, digest ? *digest : digest.error(), listed->sha256));
        return Vouching::Mismatch;
    }
    return Vouching::Vouched;
}

} // namespace update
