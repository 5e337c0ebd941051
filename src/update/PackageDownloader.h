#pragma once

#include "update/DownloadEnvironment.h"
#include "update/DownloadShared.h"
#include "update/ProgressListener.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace update {

class PackageRun;

// The package downloader of one launcher run: starts the worker and, every
// 30 ms on the UI thread, reads its shared state and tells the listener.
class PackageDownloader : public QObject {
    Q_OBJECT
public:
    // `environment` is asked when a run starts, so it sees the current catalogue.
    explicit PackageDownloader(std::function<DownloadEnvironment()> environment,
                               QObject* parent = nullptr);
    // Stops the worker: the current transfer ends within a moment and its
    // partial file stays for the next run.
    ~PackageDownloader() override;

    // Null: the runs report to no one.
    void setProgressListener(ProgressListener* listener) {
        m_progress = listener ? listener : &ProgressListener::nobody();
    }

    // Starts a client run (false) or a first-aid run (true); while a run is
    // active it only refreshes which controls the view holds.
    void OpenDown(bool bo360);
    // Starts a client run that fetches and unpacks the full package again;
    // changes nothing while a run is active.
    void OpenRepair();

    bool isRunning() const { return m_worker != nullptr; }
    // A client run that failed is started again after a pause that doubles
    // each time, from `first` up to `longest`; a first-aid run meanwhile
    // leaves the retry pending.
    void setRetryPauses(int firstMs, int longestMs);
    bool retryPending() const { return m_retry.isActive() || m_retryDue; }
    const DownloadShared& shared() const { return m_shared; }
    int queuedFiles() const;

    // The queue of the run that ended last, as it stood at its end.
    struct FileReport {
        QString FileName, Url, FullName;
        bool finished = false;
        int attempts = 0;
        qint64 bytes = 0; // size of the package on disk
    };
    const QList<FileReport>& lastRunFiles() const { return m_lastRunFiles; }

    static QString progressText(const QueuedPackage& file);
    static QString speedText(const QueuedPackage& file);

Q_SIGNALS:
    // A run is asked for: what it uses (the server tree) is held until it ends.
    void runStarting();
    // The run reached its end (stage 6) and the worker is gone.
    void runEnded();

private:
    void reportQueue(ProgressListener& progress);
    void start(bool repair, bool bo360);
    // Reads the worker's shared state and tells the listener.
    void poll();
    void endRun();
    // After a failed client run.
    void scheduleRetry();
    void retryClientRun();

    std::function<DownloadEnvironment()> m_environment;
    ProgressListener* m_progress = &ProgressListener::nobody();
    QTimer m_poll;
    QTimer m_retry;
    int m_firstRetryMs = 15000;
    int m_longestRetryMs = 10 * 60 * 1000;
    int m_nextRetryMs = m_firstRetryMs;
    bool m_clientRun = false;
    bool m_repairRun = false; // the last client run was a repair
    bool m_retryDue = false;  // the retry came while a first-aid run went on
    DownloadShared m_shared;
    std::unique_ptr<PackageRun> m_worker;
    QList<FileReport> m_lastRunFiles;
};

} // namespace update
