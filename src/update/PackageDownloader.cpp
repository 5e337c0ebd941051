/*
 * Runs one PackageRun at a time and follows it from the UI thread. start resets the shared state
 * and creates the worker, poll passes that state to the listener on each timer tick, and endRun
 * saves the queue's results, destroys the worker and announces the end. A failed client run sets a
 * single-shot timer that starts the next one, so the retry state outlives the worker, and a
 * first-aid run in between leaves it alone.
 */
#include "update/PackageDownloader.h"

#include "runlog/RunLog.h"
#include "update/PackageRun.h"
#include "update/ProgressListener.h"

#include <QFileInfo>

namespace update {

namespace {
constexpr double kMiB = 1048576.0;
}

PackageDownloader::PackageDownloader(std::function<DownloadEnvironment()> environment,
                                     QObject* parent)
    : QObject(parent), m_environment(std::move(environment)) {
    m_poll.setInterval(30);
    connect(&m_poll, &QTimer::timeout, this, &PackageDownloader::poll);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        // A first-aid run in progress: the client run follows when it ends.
        if (m_worker)
            m_retryDue = true;
        else
            retryClientRun();
    });
}

void PackageDownloader::retryClientRun() {
    m_retryDue = false;
    Q_EMIT runStarting();
    start(m_repairRun, false);
}

// The doubling starts over from firstMs. A retry that is already waiting keeps its old pause.
void PackageDownloader::setRetryPauses(int firstMs, int longestMs) {
    m_firstRetryMs = m_nextRetryMs = firstMs;
    m_longestRetryMs = longestMs;
}

PackageDownloader::~PackageDownloader() {
    m_poll.stop();
    if (m_worker)
        m_worker->Stop();
    // Destroying the worker waits for its thread, which still writes to m_shared, so this happens
    // while the members exist.
    m_worker.reset();
}

void PackageDownloader::OpenDown(bool bo360) {
    Q_EMIT runStarting();
    if (!m_worker)
        start(false, bo360);
}

void PackageDownloader::OpenRepair() {
    if (m_worker)
        return;
    Q_EMIT runStarting();
    start(true, false);
}

void PackageDownloader::start(bool repair, bool bo360) {
    m_clientRun = !bo360;
    // A client run takes the place of a pending retry; a first-aid run leaves it.
    if (m_clientRun) {
        m_retry.stop();
        m_retryDue = false;
        m_repairRun = repair;
    }
    // Reset before the worker starts: its loop begins at whatever stage it finds, and the Ended
    // left by the last run would make it return at once.
    m_shared.stage = DownloadStage::Checking;
    m_shared.RunFailed = false;
    m_shared.CurrentDownload = nullptr;
    m_shared.CurrentDownloadIndex = 0;
    m_worker = std::make_unique<PackageRun>(repair, bo360, m_environment(), m_shared);
    m_worker->start();
    m_poll.start();
}

int PackageDownloader::queuedFiles() const {
    return m_worker ? m_worker->Count() : 0;
}

QString PackageDownloader::progressText(const QueuedPackage& file) {
    if (file.Step() == PackageStep::Unpack)
        return QStringLiteral("正在解压缩 %1 (%2/%3)")
            .arg(file.FileName())
            .arg(file.WorkCountCur())
            .arg(file.WorkCountMax());
    return QStringLiteral("正在下载 %1 (%2 MB/%3 MB)")
        .arg(file.FileName())
        .arg(double(file.WorkCountCur()) / kMiB, 0, 'f', 2)
        .arg(double(file.WorkCountMax()) / kMiB, 0, 'f', 2);
}

QString PackageDownloader::speedText(const QueuedPackage& file) {
    const qint64 rate = file.BytesPerSecond();
    if (file.Step() != PackageStep::Download || rate <= 0)
        return {};
    const qint64 left = qMax<qint64>(0, file.WorkCountMax() - file.WorkCountCur());
    // Rounded up, so that a transfer with bytes left does not show 0 s: 10 bytes at 4 bytes a
    // second give 13 / 4 = 3. The rate is above zero here.
    return QStringLiteral("%1 MB/s, %2 s left")
        .arg(double(rate) / kMiB, 0, 'f', 2)
        .arg((left + rate - 1) / rate);
}

void PackageDownloader::poll() {
    ProgressListener& progress = *m_progress;
    progress.progressText(m_shared.statusText(), std::nullopt);
    switch (m_shared.stage.load()) {
    case DownloadStage::Downloading:
        reportQueue(progress);
        break;
    case DownloadStage::Finishing:
        progress.stepsChanged(m_shared.CurrentDownloadIndex, 0);
        break;
    case DownloadStage::Done:
        progress.finished(m_shared.RunFailed ? base::Status::failure(m_shared.statusText())
                                             : base::success());
        // The clean-up waits for the next tick. The worker writes no stage after Done and leaves
        // its loop on Ended too, so the timer may overwrite the value.
        m_shared.stage = DownloadStage::Ended;
        break;
    case DownloadStage::Ended:
        endRun();
        break;
    default:
        break;
    }
}

void PackageDownloader::reportQueue(ProgressListener& progress) {
    // Read once, since the worker can set the pointer to null between two reads. The package
    // itself lives in the worker's queue until endRun destroys it.
    const QueuedPackage* file = m_shared.CurrentDownload;
    if (file) {
        const bool unpacking = file->Step() == PackageStep::Unpack;
        if (unpacking || file->Step() == PackageStep::Download)
            progress.progressText(progressText(*file), unpacking ? runlog::MessageKind::Normal
                                                                 : runlog::MessageKind::Warning);
        progress.fileProgressed(file->WorkCountCur(), file->WorkCountMax());
        progress.fileHint(speedText(*file));
    }
    const int index = m_shared.CurrentDownloadIndex;
    // A package counts as done once it unpacks: at index 1 the steps are 1 while it downloads and
    // 2 while it unpacks.
    const qint64 done = !file ? 0 : (file->Step() == PackageStep::Unpack ? index + 1 : index);
    progress.stepsChanged(done, queuedFiles());
}

void PackageDownloader::endRun() {
    m_poll.stop();
    m_lastRunFiles.clear();
    if (m_worker) {
        // The thread must be over before its queue is read and destroyed.
        m_worker->wait();
        for (const auto& file : m_worker->Files())
            m_lastRunFiles.append({file->FileName(), file->Url(), file->FullName(), file->Finish(),
                                   file->DownLoadCount(), QFileInfo(file->FullName()).size()});
        m_worker.reset();
    }
    QString status = m_shared.statusText();
    if (m_clientRun) {
        scheduleRetry();
        // The seconds are rounded up: a pause of 1500 ms is shown as 2.
        if (m_retry.isActive())
            status += QStringLiteral("，%1 秒后重试").arg((m_retry.interval() + 999) / 1000);
    }
    runlog::WriteLog(QStringLiteral("下载结束 ") + status);
    m_progress->progressText(status, m_shared.RunFailed ? runlog::MessageKind::Error
                                                        : runlog::MessageKind::Normal);
    Q_EMIT runEnded();
    // A receiver of runEnded may have started a run already. A client run has cleared m_retryDue;
    // during a first-aid run the retry stays due until that run ends.
    if (m_retryDue && !m_worker)
        retryClientRun();
}

void PackageDownloader::scheduleRetry() {
    if (!m_shared.RunFailed) {
        m_nextRetryMs = m_firstRetryMs;
        return;
    }
    m_retry.start(m_nextRetryMs);
    // With the default pauses, failures in a row wait 15, 30, 60, 120, 240, 480 and then 600
    // seconds.
    m_nextRetryMs = qMin(m_nextRetryMs * 2, m_longestRetryMs);
}

} // namespace update
