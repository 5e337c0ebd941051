#include "update/QueuedPackage.h"

#include "catalogue/Modinfo.h"
#include "launch/ClientKind.h"
#include "os/AtomicFile.h"
#include "runlog/RunLog.h"
#include "update/ArchiveExtractor.h"
#include "update/DownloadEnvironment.h"
#include "update/ModifyExeFileName.h"
#include "update/PackageVouching.h"
#include "update/ResumableDownload.h"

#include <QDateTime>
#include <QFile>

namespace update {

namespace {
constexpr qint64 kRateSampleMs = 1000;
constexpr qint64 kRateLogMs = 5000;
} // namespace

QueuedPackage::QueuedPackage(PackageType fileType, QString fileName, QString filePath,
                             QString fullName, QString url)
    : FFileType(fileType), FFileName(std::move(fileName)), FFilePath(std::move(filePath)),
      FFullName(std::move(fullName)), FUrl(std::move(url)) {}

void QueuedPackage::DownLoad(net::HttpClient& client, const DownloadEnvironment& environment) {
    for (;;) {
        if (FDownFinish) {
            if (FFileType != PackageType::Zip)
                return;
            FDownLoadStep = PackageStep::Unpack;
            const QString mainProgram =
                environment.gameFolder +
                launch::mainProgramName(launch::clientKindFor(environment.gameType));
            runlog::WriteLog(
                QStringLiteral("DownLoad 删除 ") + mainProgram +
                (QFile::exists(mainProgram) ? QString() : QStringLiteral("   文件不存在")));
            const Vouching vouching = vouchPackage(FFullName, environment);
            if (vouching == Vouching::Unlisted)
                return; // fetching it again cannot change that
            if (vouching == Vouching::Vouched) {
                if (unpack(environment)) {
                    runlog::WriteLog(QStringLiteral("解压文件 FFullName ") + FFullName);
                    runlog::WriteLog(QStringLiteral("解压文件 FFilePath ") + FFilePath);
                    if (environment.gameType != catalogue::kUnityGameType)
                        ModifyExeFileName(FFilePath, environment.sAppName);
                    FFinish = true;
                    return;
                }
                if (FDownLoadCount >= 2 || FStop)
                    return;
            }
            // A complete package that does not unpack, or is not the one the
            // signed updates name, is damaged: the next attempt fetches it
            // anew instead of finding it complete.
            ResumableDownload::discard(FFullName);
            FDownFinish = false;
            continue;
        }
        if (FDownLoadCount >= 2 || FStop)
            return;
        FDownLoadStep = PackageStep::Download;
        runlog::WriteLog(QStringLiteral("下载文件 FURL ") + FUrl);
        FDownFinish = fetch(client);
        ++FDownLoadCount;
    }
}

bool QueuedPackage::fetch(net::HttpClient& client) {
    FWorkCountCur = 0;
    FWorkCountMax = 0;
    m_sampleAtMs = -1;
    ResumableDownload download(QUrl(FUrl), FFullName);
    download.stopRequested = &FStop;
    download.onProgress = [this](qint64 have, qint64 total) { noteProgress(have, total); };
    const base::Status status = download.Run(client);
    if (!status.ok())
        runlog::WriteLog(QStringLiteral("下载失败 ") + status.error());
    FBytesPerSecond = 0;
    return status.ok();
}

void QueuedPackage::noteProgress(qint64 have, qint64 total) {
    FWorkCountCur = have;
    FWorkCountMax = total >= 0 ? total : have;
    FBytesDownloaded = have;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_sampleAtMs < 0) {
        m_sampleAtMs = now;
        m_sampleBytes = have;
        m_loggedAtMs = now;
        return;
    }
    if (now - m_sampleAtMs < kRateSampleMs)
        return;
    const qint64 rate = (have - m_sampleBytes) * 1000 / (now - m_sampleAtMs);
    const qint64 previous = FBytesPerSecond;
    // An exponential moving average: steady, yet it follows a changed line within seconds.
    FBytesPerSecond = previous == 0 ? rate : (previous * 7 + rate * 3) / 10;
    m_sampleAtMs = now;
    m_sampleBytes = have;
    if (now - m_loggedAtMs >= kRateLogMs) {
        m_loggedAtMs = now;
        const qint64 perSecond = FBytesPerSecond;
        runlog::WriteLog(QStringLiteral(" DownLoad %1 %2 MB/s, %3 s left")
                             .arg(FFileName)
                             .arg(double(perSecond) / 1048576.0, 0, 'f', 2)
                             .arg(perSecond > 0 ? (FWorkCountMax - have) / perSecond : -1));
    }
}

QString QueuedPackage::unpackingRecordPath(const QString& package) {
    return package + QStringLiteral(".unpacking");
}

bool QueuedPackage::unpack(const DownloadEnvironment& environment) {
    FWorkCountMax = 100;
    FWorkCountCur = 0;
    const QString record = unpackingRecordPath(FFullName);
    if (const base::Status begun = os::AtomicFile::write(record, FFileName.toUtf8()); !begun) {
        runlog::WriteLog(QStringLiteral("解压失败 ") + begun.error());
        return false;
    }
    ArchiveExtractor extractor(environment.codePage);
    extractor.onMemberProgress = [this](int percent) { FWorkCountCur = percent; };
    extractor.stopRequested = [this] { return FStop.load(); };
    const auto result = extractor.Extract(FFullName, FFilePath);
    if (!result.ok()) {
        runlog::WriteLog(QStringLiteral("解压失败 ") + result.error());
        return false;
    }
    if (!QFile::remove(record))
        runlog::WriteLog(QStringLiteral("解压记录无法删除 ") + record);
    return true;
}

} // namespace update
