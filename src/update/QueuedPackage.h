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

    PackageType FileType() const { return FFileType; }
    const QString& FileName() const { return FFileName; }
    const QString& FilePath() const { return FFilePath; }
    const QString& FullName() const { return FFullName; }
    const QString& Url() const { return FUrl; }
    PackageStep Step() const { return FDownLoadStep.load(); }
    bool Finish() const { return FFinish.load(); }
    bool DownFinish() const { return FDownFinish.load(); }
    int DownLoadCount() const { return FDownLoadCount.load(); }
    qint64 WorkCountMax() const { return FWorkCountMax.load(); }
    qint64 WorkCountCur() const { return FWorkCountCur.load(); }
    // Moving average of the transfer rate; 0 before the first second.
    qint64 BytesPerSecond() const { return FBytesPerSecond.load(); }
    qint64 BytesDownloaded() const { return FBytesDownloaded.load(); }

    // Fetches and unpacks, at most two fetch attempts; returns when finished,
    // failed or stopped.
    void DownLoad(net::HttpClient& client, const DownloadEnvironment& environment);
    void Stop() { FStop = true; }

    // Present while a package is being unpacked: found at the next start, it
    // tells that the unpacking was cut short and must be done again.
    static QString unpackingRecordPath(const QString& package);

private:
    bool fetch(net::HttpClient& client);
    bool unpack(const DownloadEnvironment& environment);
    void noteProgress(qint64 have, qint64 total);

    const PackageType FFileType;
    const QString FFileName;
    const QString FFilePath;
    const QString FFullName;
    const QString FUrl;
    std::atomic_bool FFinish = false;
    std::atomic_int FDownLoadCount = 0;
    std::atomic_bool FStop = false;
    std::atomic<qint64> FWorkCountMax = 0;
    std::atomic<qint64> FWorkCountCur = 0;
    std::atomic<PackageStep> FDownLoadStep = PackageStep::Download;
    std::atomic_bool FDownFinish = false;
    std::atomic<qint64> FBytesPerSecond = 0;
    std::atomic<qint64> FBytesDownloaded = 0;

    // Rate sampling, worker thread only.
    qint64 m_sampleBytes = 0;
    qint64 m_sampleAtMs = -1;
    qint64 m_loggedAtMs = 0;
};

} // namespace update
