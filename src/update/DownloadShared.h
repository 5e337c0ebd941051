#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <atomic>

namespace update {

class TDownLoadFile;

// The values the worker shares with the UI thread's timer.
struct DownloadShared {
    // 1 check, 2 download the queue, 3 finish, 5 done, 6 clean up.
    std::atomic_int DownloadStage = 1;
    std::atomic<TDownLoadFile*> CurrentDownload = nullptr;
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
