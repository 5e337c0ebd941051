/*
 * Takes one package through fetching, vouching and unpacking in a loop driven by whether the last
 * fetch succeeded. A fetch goes through ResumableDownload, a complete archive is vouched for and
 * then extracted, and a damaged one is discarded so that the loop fetches it again. Progress, rate
 * and step are published through atomics that another thread may read meanwhile, while the
 * sampling fields stay with the thread that runs the loop. The stop flag is shared with both the
 * transfer and the extractor.
 */
#include "update/QueuedPackage.h"

#include "catalogue/ModInfo.h"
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
    : m_fileType(fileType), m_fileName(std::move(fileName)), m_filePath(std::move(filePath)),
      m_fullName(std::move(fullName)), m_url(std::move(url)) {}

void QueuedPackage::DownLoad(net::HttpClient& client, const DownloadEnvironment& environment) {
    for (;;) {
        // False on the first pass, so the loop fetches first. If fetch 1 succeeds but unpacking
        // fails, the file is discarded and fetch 2 follows; a second unpacking failure returns
        // with the package still on disk.
        if (m_downFinish) {
            if (m_fileType != PackageType::Zip)
                return;
            m_downloadStep = PackageStep::Unpack;
            const QString mainProgram =
                environment.gameFolder +
                launch::mainProgramName(launch::clientKindFor(environment.gameType));
            runlog::WriteLog(
                QStringLiteral("DownLoad 删除 ") + mainProgram +
                (QFile::exists(mainProgram) ? QString() : QStringLiteral("   文件不存在")));
            const Vouching vouching = vouchPackage(m_fullName, environment);
            if (vouching == Vouching::Unlisted)
                return; // fetching it again cannot change that
            if (vouching == Vouching::Vouched) {
                if (unpack(environment)) {
                    runlog::WriteLog(QStringLiteral("解压文件 FFullName ") + m_fullName);
                    runlog::WriteLog(QStringLiteral("解压文件 FFilePath ") + m_filePath);
                    if (environment.gameType != catalogue::kUnityGameType)
                        ModifyExeFileName(m_filePath, environment.sAppName);
                    m_finish = true;
                    return;
                }
                // The package is whole: fetching it again cannot make room.
                if (m_diskFull || m_downloadCount >= 2 || m_stop)
                    return;
            }
            // A complete package that does not unpack, or is not the one the
            // signed updates name, is damaged: the next attempt fetches it
            // anew instead of finding it complete.
            ResumableDownload::discard(m_fullName);
            // After a mismatch on the second fetch the loop still comes through here, so the
            // rejected file is deleted before the attempt limit ends the loop.
            m_downFinish = false;
            continue;
        }
        // Failed fetches count as well. After one, the next pass can resume from the bytes it left
        // on disk.
        if (m_downloadCount >= 2 || m_stop)
            return;
        m_downloadStep = PackageStep::Download;
        runlog::WriteLog(QStringLiteral("下载文件 FURL ") + m_url);
        m_downFinish = fetch(client, environment);
        ++m_downloadCount;
    }
}

bool QueuedPackage::fetch(net::HttpClient& client, const DownloadEnvironment& environment) {
    m_workCountCur = 0;
    m_workCountMax = 0;
    // Makes noteProgress take a new baseline, so the pause between two attempts does not enter the
    // rate.
    m_sampleAtMs = -1;
    ResumableDownload download(QUrl(m_url), m_fullName);
    // The download gets the address of the flag, so a Stop() from another thread reaches a
    // transfer already under way.
    download.stopRequested = &m_stop;
    download.expectedSize = signedPackageSize(m_fullName, environment);
    download.diskReserve = environment.diskReserve;
    download.onProgress = [this](qint64 have, qint64 total) { noteProgress(have, total); };
    const base::Status status = download.Run(client);
    if (!status.ok())
        runlog::WriteLog(QStringLiteral("下载失败 ") + status.error());
    m_diskFull = download.diskFull();
    // Clears the last rate, which would otherwise still be shown while unpacking.
    m_bytesPerSecond = 0;
    return status.ok();
}

void QueuedPackage::noteProgress(qint64 have, qint64 total) {
    m_workCountCur = have;
    // With an unknown total of -1 and 500 bytes present, both counters become 500, so the maximum
    // is not negative.
    m_workCountMax = total >= 0 ? total : have;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The first report only sets the baseline. Bytes resumed from an earlier run are already in it
    // and do not inflate the rate.
    if (m_sampleAtMs < 0) {
        m_sampleAtMs = now;
        m_sampleBytes = have;
        m_loggedAtMs = now;
        return;
    }
    if (now - m_sampleAtMs < kRateSampleMs)
        return;
    // The check above keeps the divisor at 1000 or more. 3,000,000 bytes in 1500 ms give 2,000,000
    // bytes per second.
    const qint64 rate = (have - m_sampleBytes) * 1000 / (now - m_sampleAtMs);
    // Zero means no average yet, and the sample is then taken whole. Otherwise 1,000,000 before
    // and 2,000,000 now give 1,300,000.
    const qint64 previous = m_bytesPerSecond;
    // An exponential moving average: steady, yet it follows a changed line within seconds.
    m_bytesPerSecond = previous == 0 ? rate : (previous * 7 + rate * 3) / 10;
    m_sampleAtMs = now;
    m_sampleBytes = have;
    if (now - m_loggedAtMs >= kRateLogMs) {
        m_loggedAtMs = now;
        const qint64 perSecond = m_bytesPerSecond;
        runlog::WriteLog(QStringLiteral(" DownLoad %1 %2 MB/s, %3 s left")
                             .arg(m_fileName)
                             .arg(double(perSecond) / 1048576.0, 0, 'f', 2)
                             .arg(perSecond > 0 ? (m_workCountMax - have) / perSecond : -1));
    }
}

QString QueuedPackage::unpackingRecordPath(const QString& package) {
    return package + QStringLiteral(".unpacking");
}

bool QueuedPackage::unpack(const DownloadEnvironment& environment) {
    // From here the counters hold a percentage instead of bytes.
    m_workCountMax = 100;
    m_workCountCur = 0;
    const QString record = unpackingRecordPath(m_fullName);
    // The record must exist before the first member is extracted, or an interruption would leave
    // no trace; without it nothing is unpacked. Failed and stopped extractions leave it in place.
    if (const base::Status begun = os::AtomicFile::write(record, m_fileName.toUtf8()); !begun) {
        runlog::WriteLog(QStringLiteral("解压失败 ") + begun.error());
        return false;
    }
    ArchiveExtractor extractor(environment.codePage);
    extractor.onMemberProgress = [this](int percent) { m_workCountCur = percent; };
    extractor.stopRequested = [this] { return m_stop.load(); };
    const auto result = extractor.Extract(m_fullName, m_filePath);
    if (!result.ok()) {
        runlog::WriteLog(QStringLiteral("解压失败 ") + result.error());
        // DownLoad reads this to keep the whole package instead of discarding and fetching it
        // again.
        m_diskFull = ArchiveExtractor::isDiskFull(result.error());
        return false;
    }
    // A record that cannot be removed is only logged, because the files are already extracted.
    if (!QFile::remove(record))
        runlog::WriteLog(QStringLiteral("解压记录无法删除 ") + record);
    return true;
}

} // namespace update
