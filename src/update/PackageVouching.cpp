#include "update/PackageVouching.h"

#include "crypto/Sha256.h"
#include "runlog/RunLog.h"
#include "update/DownloadEnvironment.h"

#include <QFileInfo>

namespace update {

Vouching vouchPackage(const QString& package, const DownloadEnvironment& environment) {
    if (!environment.packageDigests)
        return Vouching::Vouched;
    const QString name = QFileInfo(package).fileName();
    const auto listed = environment.packageDigests->constFind(name);
    if (listed == environment.packageDigests->constEnd()) {
        runlog::WriteLog(
            QStringLiteral("解压拒绝 %1: the signed updates do not list it").arg(name));
        return Vouching::Unlisted;
    }
    const auto digest = crypto::sha256FileHex(package);
    if (!digest || digest->compare(*listed, Qt::CaseInsensitive) != 0) {
        runlog::WriteLog(QStringLiteral("解压拒绝 %1: SHA-256 %2, signed %3")
                             .arg(name, digest ? *digest : digest.error(), *listed));
        return Vouching::Mismatch;
    }
    return Vouching::Vouched;
}

} // namespace update
