/*
 * Carries out one update run on a worker thread, moving the shared stage forward step by step. A
 * check compares version documents and fills the queue, the download stage works through the queue
 * in order, and the finish stage sums up the result and refreshes the game's parameter file.
 * Client and first-aid runs have separate checks, and a first-aid run also starts the tool before
 * it finishes. The version document of a queued update is stored after the packages are in, so an
 * update that failed is still found missing by the next check.
 */
#include "update/PackageRun.h"

#include "catalogue/ModInfo.h"
#include "crypto/Sha256.h"
#include "launch/ClientKind.h"
#include "launch/ParamFile.h"
#include "net/HttpClient.h"
#include "os/AnsiCodec.h"
#include "os/AtomicFile.h"
#include "runlog/RunLog.h"
#include "system/FirstAid.h"
#include "update/ArchiveExtractor.h"
#include "update/DownloadShared.h"
#include "update/PackageVouching.h"
#include "update/ResumableDownload.h"
#include "update/StoppableCall.h"
#include "update/VersionCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace update {

namespace {

const QString kClientVersionDocument = QStringLiteral("mod_fgvq_version.txt");
const QString kPatchPackage = QStringLiteral("mod_fgvq_patch.zip");

QString fullPackageName(const QString& gameType) {
    return gameType == catalogue::kUnityGameType ? QStringLiteral("hyVok3D.zip")
                                                 : QStringLiteral("mod_fgvq.zip");
}

// A file that cannot be opened gives the same empty result as an empty file; the callers take both
// as no usable version document.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces a kept version document; a failure keeps the old copy.
void keepDocument(const QString& path, QByteArrayView document) {
    const base::Status kept = os::AtomicFile::write(path, document);
    if (!kept)
        runlog::WriteLog(QStringLiteral(" 保存版本文件失败 ") + kept.error());
}

// A failure inside a check: what was queued so far stays queued.
struct CheckFailed {
    QString reason;
};

// Turns a document that cannot be read into CheckFailed, so the check ends in its catch block
// before anything is decided from it.
QString versionOf(const QByteArray& document) {
    const auto version = ReadVersionDocument(document);
    if (!version)
        throw CheckFailed{version.error()};
    return *version;
}

// Compares the remote version with the kept copy's. A kept copy that cannot
// be read (empty, cut short) is no kept version: the update follows.
bool needsUpdate(const QString& remote, const QString& keptPath, const QString& logName) {
    runlog::WriteLog(QStringLiteral(" sFileName ") + logName);
    QString local;
    if (QFile::exists(keptPath)) {
        const auto kept = ReadVersionDocument(os::fromAnsi(readFile(keptPath)).toUtf8());
        if (kept)
            local = *kept;
        else
            runlog::WriteLog(QStringLiteral(" 本地版本文件无效 ") + kept.error());
    }
    return CheckVersionNeedUpate(local, remote);
}

// A keyed launcher takes only the client version document the signed updates
// name, when they name one: another would decide the patch in their place.
void checkSignedVersion(const DownloadEnvironment& env, const QByteArray& document,
                        const QString& version) {
    if (!env.signedDownloads || !env.signedDownloads->clientVersion)
        return;
    const catalogue::SignedClientVersion& named = *env.signedDownloads->clientVersion;
    if (!named.matches(document, version))
        throw CheckFailed{
            QStringLiteral("版本文件与签名不符: SHA-256 %1 version \"%2\", signed %3 \"%4\"")
                .arg(crypto::sha256Hex(document), version, named.sha256, named.version)};
}

// Writes the record that unpackCutShort looks for, so that a later check finds the patch pending.
// When the writing fails, the caller's patchPending still holds for the current run.
void recordPatchPending(const QString& patch) {
    const base::Status recorded =
        os::AtomicFile::write(QueuedPackage::unpackingRecordPath(patch), kPatchPackage.toUtf8());
    if (!recorded)
        runlog::WriteLog(QStringLiteral(" GetUpgrade 补丁记录失败 ") + recorded.error());
}

// The record's existence is what counts; its content is not read.
bool unpackCutShort(const QString& package) {
    const bool cut = QFile::exists(QueuedPackage::unpackingRecordPath(package));
    if (cut)
        runlog::WriteLog(QStringLiteral(" GetUpgrade 上次解压未完成 ") + package);
    return cut;
}

} // namespace

PackageRun::PackageRun(bool repair, bool firstAidRun, DownloadEnvironment environment,
                       DownloadShared& shared)
    : m_repair(repair), m_firstAidRun(firstAidRun), m_environment(std::move(environment)),
      m_shared(shared) {}

// The thread uses the queue and the environment, so it must have ended before these members are
// destroyed.
PackageRun::~PackageRun() {
    Stop();
    requestInterruption();
    wait();
}

// m_stop is tested between stages and between packages and is handed to the version fetch. A
// package being worked on is told through its own Stop.
void PackageRun::Stop() {
    m_stop = true;
    for (const auto& file : m_queue)
        file->Stop();
}

void PackageRun::run() {
    net::HttpClient client;
    // After a stopped download the loop ends before finish is called, so such a run reports no
    // result and leaves the parameter file as it was.
    while (!isInterruptionRequested() && !m_stop) {
        switch (m_shared.stage.load()) {
        case DownloadStage::Checking:
            m_firstAidRun ? checkFirstAid(client) : checkClient(client);
            break;
        case DownloadStage::Downloading:
            downloadQueue(client);
            break;
        case DownloadStage::Finishing:
            finish();
            break;
        default:
            return;
        }
    }
}

// Throws CheckFailed when the request fails, so it may be called only inside the try blocks of the
// two checks.
QByteArray PackageRun::fetchVersionDocument(net::HttpClient& client, const QString& address) {
    const auto response = RunStoppable(client, net::HttpRequest::get(QUrl(address)), &m_stop);
    if (!response)
        throw CheckFailed{response.error()};
    return response->body;
}

// Packages are fetched in the order they are queued. Beware of the argument order: the full name
// comes before the folder here and after it in QueuedPackage, and the compiler cannot tell the two
// strings apart.
void PackageRun::queue(const QString& fileName, const QString& fullName, const QString& filePath,
                       const QString& url) {
    runlog::WriteLog(QStringLiteral(" sFileName ") + fileName);
    runlog::WriteLog(QStringLiteral(" sFullName ") + fullName);
    runlog::WriteLog(QStringLiteral(" sUrl ") + url);
    runlog::WriteLog(QStringLiteral(" sFilePath ") + filePath);
    m_queue.push_back(
        std::make_unique<QueuedPackage>(PackageType::Zip, fileName, filePath, fullName, url));
}

// Decides on two packages separately. The full one is queued when the main program is missing, a
// repair is asked for or its last unpacking was cut short; the patch when the versions call for it
// or it is pending. The full package is queued before the version document is fetched, so a failed
// fetch does not hold it back, though the run then counts as failed.
void PackageRun::checkClient(net::HttpClient& client) {
    m_shared.setStatusText(QStringLiteral("正在取得更新信息..."));
    const DownloadEnvironment& env = m_environment;
    if (env.gameFolder.isEmpty()) {
        runlog::WriteLog(QStringLiteral(" GetUpgrade 游戏目录未定"));
        // RunFailed stays false on this way out, so the downloader plans no retry.
        m_shared.stage = DownloadStage::Done;
        return;
    }
    // Without the catalogue's address the packages' names alone would be
    // asked for as relative addresses.
    if (env.WinUrl.isEmpty()) {
        runlog::WriteLog(QStringLiteral(" GetUpgrade 没有下载地址"));
        // The downloader shows the status text once more when the run ends, so the message about
        // the check in progress is cleared.
        m_shared.setStatusText(QString());
        m_shared.stage = DownloadStage::Done;
        return;
    }
    try {
        const QString mainProgram =
            env.gameFolder + launch::mainProgramName(launch::clientKindFor(env.gameType));
        const QString name = fullPackageName(env.gameType);
        const QString fullName = env.gameFolder + name;
        const QString keptVersion = env.gameFolder + kClientVersionDocument;
        const QString patch = env.gameFolder + kPatchPackage;
        const bool repair = m_repair;
        // Asked before this run records it anew, so the log tells a patch
        // left pending by an earlier run.
        bool patchPending = unpackCutShort(patch);
        if (!QFile::exists(mainProgram) || repair || unpackCutShort(fullName)) {
            // A partial package is continued (its validator guards against a
            // changed one); a repair fetches the package anew.
            if (repair && QFile::exists(fullName)) {
                runlog::WriteLog(QStringLiteral("删除文件1 ") + name);
                ResumableDownload::discard(fullName);
            }
            // Unpacking the full package undoes the patch, a repair's too: its
            // record makes the patch follow, in this run or, when cut short,
            // the next.
            recordPatchPending(patch);
            patchPending = true;
            m_repair = false;
            runlog::WriteLog(QStringLiteral(" ver ") + env.Ver);
            // The address is joined from its parts as they stand, so WinUrl must bring its own
            // trailing slash.
            queue(name, fullName, env.gameFolder, env.WinUrl + name + env.Ver);
            runlog::WriteLog(QStringLiteral(" GetUpgrade down main package "));
        }
        const QString address = env.WinUrl + kClientVersionDocument;
        runlog::WriteLog(QStringLiteral(" GetUpgrade ") + address);
        // A document that cannot be fetched or read decides nothing: the
        // run fails and is tried again.
        const QByteArray document = fetchVersionDocument(client, address);
        const QString remote = versionOf(document);
        // This comes before the comparison, so a refused document neither queues the patch nor
        // replaces the kept copy.
        checkSignedVersion(env, document, remote);
        // A pending patch is reason enough: after the full package is unpacked, the patch must
        // follow even when the kept version equals the remote one.
        if (needsUpdate(remote, keptVersion, keptVersion) || patchPending) {
            runlog::WriteLog(QStringLiteral(" GetUpgrade down small package "));
            queue(kPatchPackage, patch, env.gameFolder, env.WinUrl + kPatchPackage + env.Ver);
            // Kept once every queued package is installed: a patch that
            // failed is fetched again at the next start.
            m_versionToKeep = {keptVersion, document};
        } else {
            keepDocument(keptVersion, document);
        }
    } catch (const CheckFailed& failure) {
        runlog::WriteLog(QStringLiteral(" GetUpgrade ") + failure.reason);
        // This makes finish list the document among the failures, which sets RunFailed and leads
        // to a retry, even when the queued packages are installed.
        m_versionDocumentFailed = true;
    }
    // With nothing to fetch the run still goes through finish, which sets the closing status and
    // writes the parameter file.
    if (m_queue.empty()) {
        m_shared.CurrentDownload = nullptr;
        m_shared.stage = DownloadStage::Finishing;
    } else {
        m_shared.stage = DownloadStage::Downloading;
    }
}

// A version document that cannot be fetched or read does not fail this run. With nothing queued, a
// tool already at hand is started, and finish judges the run by that alone.
void PackageRun::checkFirstAid(net::HttpClient& client) {
    m_shared.setStatusText(QStringLiteral("正在取得更新信息360..."));
    const DownloadEnvironment& env = m_environment;
    if (!env.firstAid) {
        runlog::WriteLog(QStringLiteral(" GetUpgrade360 no first-aid package"));
        m_shared.stage = DownloadStage::Done;
        return;
    }
    const sys::FirstAidNames names = sys::FirstAidNames::For(env.windows64);
    const QString folder = env.firstAid->launcherFolder();
    try {
        const QString address = env.WinUrl + names.versionDocument;
        runlog::WriteLog(QStringLiteral(" GetUpgrade360 ") + address);
        const QByteArray document = fetchVersionDocument(client, address);
        // An empty answer queues nothing and is not logged as a failure.
        if (!document.isEmpty() && needsUpdate(versionOf(document), folder + names.versionDocument,
                                               names.versionDocument)) {
            runlog::WriteLog(QStringLiteral(" GetUpgrade down small package 360"));
            queue(names.versionDocument, folder + names.package, folder + names.unpackFolder,
                  env.WinUrl + names.package);
            // Kept once the package is in: it then tells the fetched package present.
            m_versionToKeep = {folder + names.versionDocument, document};
        }
    } catch (const CheckFailed& failure) {
        runlog::WriteLog(QStringLiteral(" GetUpgrade360 ") + failure.reason);
    }
    if (!m_queue.empty()) {
        m_shared.stage = DownloadStage::Downloading;
        return;
    }
    // downloadQueue starts the tool after its packages; as that stage is skipped here, the tool is
    // started now.
    m_firstAidStarted = startNewestFirstAid();
    m_shared.CurrentDownload = nullptr;
    m_shared.stage = DownloadStage::Finishing;
}

// Tries the fetched package first, and turns to the launcher's own copy when that one is absent,
// not vouched for, cannot be unpacked or does not start. env.firstAid must be set; checkFirstAid
// has tested it before either call.
bool PackageRun::startNewestFirstAid() {
    const DownloadEnvironment& env = m_environment;
    const sys::FirstAidNames names = sys::FirstAidNames::For(env.windows64);
    const QString folder = env.firstAid->launcherFolder();
    const QString package = folder + names.package;
    const QString unpackFolder = folder + names.unpackFolder;
    const auto unpackAndStart = [&] {
        // A fresh folder: what an older package left must not be started.
        QDir(unpackFolder).removeRecursively();
        const auto unpacked = ArchiveExtractor(env.codePage).Extract(package, unpackFolder);
        if (!unpacked) {
            runlog::WriteLog(QStringLiteral("解压失败 ") + unpacked.error());
            return false;
        }
        return env.firstAid->FindAndStart360(env.windows64);
    };
    // A fetched package is kept with its version document; the launcher's
    // own copy is written with the reset document, so it is fetched again.
    const QByteArray kept = readFile(folder + names.versionDocument);
    const bool fetchedPresent =
        QFile::exists(package) && !kept.isEmpty() && kept != QByteArrayView(kResetVersionDocument);
    // The order matters: the package must be vouched for before anything in it is unpacked or
    // started.
    if (fetchedPresent && vouchPackage(package, env) == Vouching::Vouched && unpackAndStart())
        return true;
    const auto written = env.firstAid->Put360File(env.windows64);
    if (!written) {
        runlog::WriteLog(QStringLiteral(" Put360File ") + written.error());
        return false;
    }
    // The call can succeed and still give false; there is then no package to unpack.
    if (!*written) {
        runlog::WriteLog(QStringLiteral(" GetUpgrade360 没有可用的急救工具"));
        return false;
    }
    // This marks the package as the launcher's own copy. If an older version document stayed
    // beside it, the next run would take the copy for a fetched package.
    keepDocument(folder + names.versionDocument, kResetVersionDocument);
    return unpackAndStart();
}

void PackageRun::downloadQueue(net::HttpClient& client) {
    m_shared.setStatusText(QStringLiteral("正在下载更新软件..."));
    for (std::size_t i = 0; i < m_queue.size() && !m_stop; ++i) {
        QueuedPackage* file = m_queue[i].get();
        m_shared.CurrentDownloadIndex = static_cast<int>(i);
        // The timer reads the package's progress through this pointer while DownLoad is at work on
        // this thread.
        m_shared.CurrentDownload = file;
        if (!file->Finish())
            file->DownLoad(client, m_environment);
    }
    // A package that failed does not keep the later ones from being tried, but it does keep the
    // version document from being stored.
    const bool installed = std::all_of(m_queue.begin(), m_queue.end(),
                                       [](const auto& file) { return file->Finish(); });
    // The path is empty when the check failed after queueing the full package: there is then no
    // document to store.
    if (installed && !m_versionToKeep.path.isEmpty())
        keepDocument(m_versionToKeep.path, m_versionToKeep.document);
    // A fetched package failed: what is present is started instead.
    if (m_firstAidRun && !m_stop)
        m_firstAidStarted = startNewestFirstAid();
    m_shared.CurrentDownload = nullptr;
    m_shared.stage = DownloadStage::Finishing;
}

// Sums up the run and refreshes the parameter file. RunFailed and the status text must be set
// before the stage becomes Done, because the timer reports both as soon as it sees that stage.
void PackageRun::finish() {
    QStringList failed;
    if (m_versionDocumentFailed)
        failed.append(kClientVersionDocument);
    // A package that ran out of space is listed with the reason, as in
    // "mod_fgvq_patch.zip（磁盘空间不足）"; any other failure is listed by name alone.
    for (const auto& file : m_queue)
        if (!file->Finish())
            failed.append(file->FileName() + (file->diskFull()
                                                  ? QStringLiteral("（%1）").arg(kDiskFullText)
                                                  : QString()));
    // The list of failures is not used for a first-aid run: it succeeded if a tool started, even
    // when the download failed and an older copy was used.
    if (m_firstAidRun) {
        m_shared.RunFailed = !m_firstAidStarted;
        m_shared.setStatusText(m_firstAidStarted ? QStringLiteral("急救工具已启动")
                                                 : QStringLiteral("没有可用的急救工具"));
    } else {
        m_shared.RunFailed = !failed.isEmpty();
        m_shared.setStatusText(
            failed.isEmpty()
                ? QStringLiteral("更新完成...")
                : QStringLiteral("更新失败：%1").arg(failed.join(QStringLiteral("、"))));
    }
    const DownloadEnvironment& env = m_environment;
    if (env.gameFolder.isEmpty()) { // a first-aid run before the game folder is known
        m_shared.stage = DownloadStage::Done;
        return;
    }
    const QString path =
        env.gameFolder + launch::paramFileRelativePath(launch::clientKindFor(env.gameType));
    if (env.gameType == catalogue::kUnityGameType)
        QDir().mkpath(QFileInfo(path).absolutePath());
    // Only a file that exists is rewritten; the step above makes its folder, not the file.
    if (QFile::exists(path)) {
        runlog::WriteLog(QStringLiteral(" StartInOne channel ") + QString::number(env.nGMChannel));
        runlog::WriteLog(QStringLiteral(" StartInOne gm ") + QString::number(env.nGMNum));
        const launch::EnvObject object{{QStringLiteral("channel"), env.nGMChannel},
                                       {QStringLiteral("gm"), env.nGMNum},
                                       {QStringLiteral("oper_mode"), 1}};
        // A failure here is logged and leaves the run's result, set above, unchanged.
        const base::Status written = launch::WriteParamFile(path, object, env.paramFileKey);
        if (!written)
            runlog::WriteLog(QStringLiteral(" StartInOne ") + written.error());
    }
    m_shared.stage = DownloadStage::Done;
}

} // namespace update
