#pragma once

#include <QString>
#include <atomic>

namespace net {
class HttpClient;
}

namespace update {

struct DownloadEnvironment;

// What a queued package is; only archives are queued today.
enum class PackageType { Base, Self, Zip, Rar, SevenZip };
// Where a queued package is; the operator's tool prints the stored names.
enum class PackageStep { Download, MoveFile, Unpack, InOne };

// One queued package: fetched with resume, then unpacked. The worker thread
// runs it; the UI thread reads its progress through the atomic members.
class QueuedPackage {
public:
    QueuedPackage(PackageType fileType, QString fileName, QString filePath, QString fullName,
                  QString url);

    const QString& FileName() const { return m_fileName; }
    const QString& FullName() const { return m_fullName; }
    const QString& Url() const { return m_url; }
    PackageStep Step() const { return m_downloadStep.load(); }
    bool Finish() const { return m_finish.load(); }
    int DownLoadCount() const { return m_downloadCount.load(); }
    qint64 WorkCountMax() const { return m_workCountMax.load(); }
    qint64 WorkCountCur() const { return m_workCountCur.load(); }
    // Moving average of the transfer rate; 0 before the first second.
    qint64 BytesPerSecond() const { return m_bytesPerSecond.load(); }
    // The last fetch or unpacking stopped because the disk is full.
    bool diskFull() const { return m_diskFull.load(); }

    // Fetches and unpacks, at most two fetch attempts; returns when finished,
    // failed or stopped.
    void DownLoad(net::HttpClient& client, const DownloadEnvironment& environment);
    void Stop() { m_stop = true; }

    // Present while a package is being unpacked: found at the next start, it
    // tells that the unpacking was cut short and must be done again.
    static QString unpackingRecordPath(const QString& package);

private:
    bool fetch(net::HttpClient& client, const DownloadEnvironment& environment);
    bool unpack(const DownloadEnvironment& environment);
    void noteProgress(qint64 have, qint64 total);

    const PackageType m_fileType;
    const QString m_fileName;
    const QString m_filePath;
    const QString m_fullName;
    const QString m_url;
    std::atomic_bool m_finish = false;
    std::atomic_int m_downloadCount = 0;
    std::atomic_bool m_stop = false;
    std::atomic<qint64> m_workCountMax = 0;
    std::atomic<qint64> m_workCountCur = 0;
    std::atomic<PackageStep> m_downloadStep = PackageStep::Download;
    std::atomic_bool m_downFinish = false;
    std::atomic<qint64> m_bytesPerSecond = 0;
    std::atomic_bool m_diskFull = false;

    // Rate sampling, worker thread only.
    qint64 m_sampleBytes = 0;
    qint64 m_sampleAtMs = -1;
    qint64 m_loggedAtMs = 0;
};

} // namespace update
