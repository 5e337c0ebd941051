#pragma once

#include "base/Result.h"
#include "update/DownloadSink.h"

#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>

namespace net {
class HttpClient;
}

namespace update {

// Fetches one address into a file, continuing a partial file left by an
// earlier attempt. The body streams straight into the file. A partial file
// is continued only with the validator (ETag or Last-Modified) the server
// gave for it, kept beside it, so a file that changed on the server starts
// over instead of mixing two versions.
class ResumableDownload {
public:
    ResumableDownload(QUrl url, QString target);

    // The size of the whole file when an answer names it (-1 unknown), and
    // the bytes on disk so far.
    std::function<void(qint64 have, qint64 total)> onProgress;
    // Checked every 100 ms; a stop ends the transfer and keeps the partial file.
    const std::atomic_bool* stopRequested = nullptr;
    int maxRedirects = 5;
    int connectTimeoutMs = 15000;
    int idleTimeoutMs = 30000;
    // The size of the whole file when the signed updates give it (-1 not
    // known): an answer offering another size, or a body taking the file
    // past it, fails. Without it the answer's own total bounds the file, and
    // the disk keeps `diskReserve` bytes free.
    qint64 expectedSize = -1;
    qint64 diskReserve = kDiskReserveBytes;

    // Succeeds when the file on disk is complete.
    base::Status Run(net::HttpClient& client);
    // The last attempt stopped because the disk is full.
    bool diskFull() const { return m_diskFull; }

    static QString validatorPath(const QString& target);
    // Removes a download and its validator, so the next run starts anew.
    static void discard(const QString& target);

private:
    enum class Outcome { Complete, Failed, StartOver };
    Outcome attempt(net::HttpClient& client, QString& error);

    QUrl m_url;
    QString m_target;
    bool m_diskFull = false;
};

} // namespace update
