#pragma once

#include "update/DownloadEnvironment.h"
#include "update/QueuedPackage.h"

#include <QThread>
#include <memory>
#include <vector>

namespace net {
class HttpClient;
}

namespace update {

struct DownloadShared;

// The downloader's worker thread: checks what the game folder (or the
// first-aid tool) needs, downloads and unpacks the queue, then finishes.
class PackageRun : public QThread {
    Q_OBJECT
public:
    PackageRun(bool Repair, bool bo360, DownloadEnvironment environment, DownloadShared& shared);
    ~PackageRun() override;

    int Count() const { return static_cast<int>(m_queue.size()); }
    // The queue; read it from another thread only once the check is over.
    const std::vector<std::unique_ptr<QueuedPackage>>& Files() const { return m_queue; }
    // Asks every queued file and the current request to stop.
    void Stop();

protected:
    void run() override;

private:
    void checkClient(net::HttpClient& client);
    void checkFirstAid(net::HttpClient& client);
    // Unpacks and starts the newest first-aid package present: the one
    // fetched last, else the one the launcher carries. True when one started.
    bool startNewestFirstAid();
    void downloadQueue(net::HttpClient& client);
    void finish();
    // The remote version document, or an empty text when there is none.
    QByteArray fetchVersionDocument(net::HttpClient& client, const QString& address);
    void queue(const QString& fileName, const QString& fullName, const QString& filePath,
               const QString& url);

    bool m_repair;
    const bool m_firstAidRun;
    const DownloadEnvironment m_environment;
    DownloadShared& m_shared;
    std::vector<std::unique_ptr<QueuedPackage>> m_queue;
    // The version document that asked for the queued patch.
    struct VersionToKeep {
        QString path;
        QByteArray document;
    } m_versionToKeep;
    std::atomic_bool m_stop = false;
    bool m_firstAidStarted = false;
    // The client's version document could not be fetched or read, or is not the signed one.
    bool m_versionDocumentFailed = false;
};

} // namespace update
