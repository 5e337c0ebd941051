#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <atomic>

namespace update {

class QueuedPackage;

// Where a package run is. The numbers are the ones the operator's tool prints.
enum class DownloadStage {
    Checking = 1,    // the version and what must be fetched
    Downloading = 2, // the queue, package by package
    Finishing = 3,   // the version document, once every package is in
    Done = 5,        // the worker is through; the timer shows the end
    Ended = 6,       // the timer cleans up
};

// The values the worker shares with the UI thread's timer.
struct DownloadShared {
    std::atomic<DownloadStage> stage = DownloadStage::Checking;
    std::atomic<QueuedPackage*> CurrentDownload = nullptr;
    std::atomic_int CurrentDownloadIndex = 0;
    // Set by the finish stage when a queued package was not installed.
    std::atomic_bool RunFailed = false;

    void setStatusText(const QString& text) {
        const QMutexLocker lock(&m_lock);
        m_statusText = text;
    }
    QString statusText() const {
        const QMutexLocker lock(&m_lock);
        return m_statusText;
    }

private:
    mutable QMutex m_lock;
    QString m_statusText;
};

} // namespace update
