/*
 * Drives one background download run at a time and shows its progress on the view. start() resets
 * m_shared and hands it to a new worker; a 30 ms timer then polls it. Stage 2 draws the queue,
 * stage 5 fills the bars, and stage 6 calls endRun(), which waits for the worker, records its
 * files and may arm the retry timer. A non-null m_worker means a run is in progress, and the open
 * calls test it before starting another.
 */
#include "update/TDownManager.h"

#include "runlog/RunLog.h"
#include "update/DownloadView.h"
#include "update/TDownLoads.h"

#include <QFileInfo>

namespace update {

namespace {
constexpr double kMiB = 1048576.0;
}

TDownManager::TDownManager(std::function<DownloadEnvironment()> environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)) {
    FTimer.setInterval(30);
    connect(&FTimer, &QTimer::timeout, this, &TDownManager::onTimer);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_worker)
            return;
        prepareView();
        // scheduleRetry() arms this timer for runs without bo360, hence the fixed false; a repair
        // run is repeated as a repair.
        start(m_repairRun, false);
    });
}

void TDownManager::setRetryPauses(int firstMs, int longestMs) {
    // Also restarts the doubling in scheduleRetry(). A retry that is already waiting keeps its old
    // interval.
    m_firstRetryMs = m_nextRetryMs = firstMs;
    m_longestRetryMs = longestMs;
}

TDownManager::~TDownManager() {
    FTimer.stop();
    // Destruction bypasses endRun(), so no files are recorded, no retry is armed and runEnded is
    // not emitted.
    if (m_worker)
        m_worker->Stop();
    m_worker.reset();
}

void TDownManager::prepareView() {
    if (!m_view)
        return;
    m_view->EnableServerTree(false);
    // The flags latch: once the view has reported a label or bar, it is not asked again.
    FLabel = FLabel || m_view->HasInfoLabel();
    FCurBar = FCurBar || m_view->HasBar(DownloadBar::Current);
    FMaxBar = FMaxBar || m_view->HasBar(DownloadBar::All);
}

void TDownManager::OpenDown(bool bo360) {
    prepareView();
    if (!m_worker)
        start(false, bo360);
}

void TDownManager::OpenRepair() {
    if (m_worker)
        return;
    prepareView();
    start(true, false);
}

void TDownManager::start(bool repair, bool bo360) {
    m_retry.stop();
    m_clientRun = !bo360;
    m_repairRun = repair;
    // Reset before the worker gets m_shared; done after its start, this could overwrite what the
    // thread has already written.
    m_shared.DownloadStage = 1;
    m_shared.RunFailed = false;
    m_shared.CurrentDownload = nullptr;
    m_shared.CurrentDownloadIndex = 0;
    m_worker = std::make_unique<TDownLoads>(repair, bo360, m_environment(), m_shared);
    m_worker->start();
    FTimer.start();
}

int TDownManager::queuedFiles() const {
    return m_worker ? m_worker->Count() : 0;
}

QString TDownManager::progressText(const TDownLoadFile& file) {
    if (file.Step() == dUnZipFile)
        return QStringLiteral("正在解压缩 %1 (%2/%3)")
            .arg(file.FileName())
            .arg(file.WorkCountCur())
            .arg(file.WorkCountMax());
    return QStringLiteral("正在下载 %1 (%2 MB/%3 MB)")
        .arg(file.FileName())
        .arg(double(file.WorkCountCur()) / kMiB, 0, 'f', 2)
        .arg(double(file.WorkCountMax()) / kMiB, 0, 'f', 2);
}

QString TDownManager::speedText(const TDownLoadFile& file) {
    const qint64 rate = file.BytesPerSecond();
    if (file.Step() != dDownLoad || rate <= 0)
        return {};
    const qint64 left = qMax<qint64>(0, file.WorkCountMax() - file.WorkCountCur());
    // Rounds up: 10 bytes left at 4 per second give (10 + 4 - 1) / 4 = 3 seconds. The early return
    // keeps the divisor above zero.
    return QStringLiteral("%1 MB/s, %2 s left")
        .arg(double(rate) / kMiB, 0, 'f', 2)
        .arg((left + rate - 1) / rate);
}

void TDownManager::onTimer() {
    // In stage 2 renderQueue() replaces this text while a file is downloading or unpacking.
    if (m_view && FLabel)
        m_view->SetInfoLabel(m_shared.statusText());
    switch (m_shared.DownloadStage.load()) {
    case 2:
        renderQueue();
        break;
    case 3:
        if (m_view && FMaxBar)
            m_view->SetBar(DownloadBar::All, 0, m_shared.CurrentDownloadIndex, 0);
        break;
    case 5:
        // The bars stay where a failed run left them.
        for (const DownloadBar bar : {DownloadBar::Current, DownloadBar::All}) {
            if (m_shared.RunFailed || !m_view || !(bar == DownloadBar::Current ? FCurBar : FMaxBar))
                continue;
            // At least 1, so a bar without a range still ends full, at 1 of 1.
            const qint64 maximum = qMax<qint64>(1, m_view->BarMaximum(bar));
            m_view->SetBar(bar, 0, maximum, maximum);
        }
        // Leaves endRun() to the next tick.
        m_shared.DownloadStage = 6;
        break;
    case 6:
        endRun();
        break;
    default:
        break;
    }
}

void TDownManager::renderQueue() {
    const TDownLoadFile* file = m_shared.CurrentDownload;
    if (!m_view)
        return;
    if (file && FLabel) {
        const bool unpacking = file->Step() == dUnZipFile;
        if (unpacking || file->Step() == dDownLoad) {
            m_view->SetInfoLabel(progressText(*file));
            m_view->SetInfoLabelColour(unpacking ? runlog::mtNormal : runlog::mtWaringin);
        }
    }
    if (file && FCurBar) {
        m_view->SetBar(DownloadBar::Current, 0, file->WorkCountCur(), file->WorkCountMax());
        m_view->SetBarToolTip(DownloadBar::Current, speedText(*file));
    }
    if (FMaxBar) {
        const int index = m_shared.CurrentDownloadIndex;
        // A file counts as done once it unpacks: at index 2 of 5 the bar shows 2 during the
        // download and 3 during unpacking.
        const qint64 position = !file ? 0 : (file->Step() == dUnZipFile ? index + 1 : index);
        m_view->SetBar(DownloadBar::All, 0, position, queuedFiles());
    }
}

void TDownManager::endRun() {
    FTimer.stop();
    m_lastRunFiles.clear();
    if (m_worker) {
        // The thread must have ended before its file list is read, and the list must be copied
        // before reset().
        m_worker->wait();
        for (const auto& file : m_worker->Files())
            m_lastRunFiles.append({file->FileName(), file->Url(), file->FullName(), file->Finish(),
                                   file->DownLoadCount(), QFileInfo(file->FullName()).size()});
        m_worker.reset();
    }
    // Comes before the status text, which mentions a waiting retry, and before runEnded, whose
    // handlers may start a run that cancels it.
    scheduleRetry();
    QString status = m_shared.statusText();
    if (m_retry.isActive())
        status += QStringLiteral("，%1 秒后重试").arg((m_retry.interval() + 999) / 1000);
    runlog::WriteLog(QStringLiteral("下载结束 ") + status);
    if (m_view && FLabel) {
        m_view->SetInfoLabel(status);
        m_view->SetInfoLabelColour(m_shared.RunFailed ? runlog::mtError : runlog::mtNormal);
    }
    if (m_view)
        m_view->EnableServerTree(true);
    Q_EMIT runEnded();
}

void TDownManager::scheduleRetry() {
    if (!m_shared.RunFailed || !m_clientRun) {
        m_nextRetryMs = m_firstRetryMs;
        return;
    }
    m_retry.start(m_nextRetryMs);
    // With pauses of 1000 and 5000 ms, failures in a row wait 1000, 2000, 4000, 5000 and 5000 ms.
    m_nextRetryMs = qMin(m_nextRetryMs * 2, m_longestRetryMs);
}

} // namespace update
