#pragma once

#include <QString>
#include <atomic>

namespace net {
class HttpClient;
}

namespace update {

struct DownloadEnvironment;

enum TFileType { ftBase = 0, ftSelf = 1, ftZip = 2, ftRar = 3, ft7z = 4 };
enum TDownLoadStep { dDownLoad = 0, dMoveFile = 1, dUnZipFile = 2, dInOne = 3 };

// One queued package: fetched with resume, then unpacked. The worker thread
// runs it; the UI thread reads its progress through the atomic members.
class QueuedPackage {
public:
    QueuedPackage(TFileType fileType, QString fileName, QString filePath, QString fullName,
                  QString url);

    TFileType FileType() const { return FFileType; }
    const QString& FileName() const { return FFileName; }
    const QString& FilePath() const { return FFilePath; }
    const QString& FullName() const { return FFullName; }
    const QString& Url() const { return FUrl; }
    TDownLoadStep Step() const { return FDownLoadStep.load(); }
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

    const TFileType FFileType;
    const QString FFileName;
    const QString FFilePath;
    const QString FFullName;
    const QString FUrl;
    std::atomic_bool FFinish = false;
    std::atomic_int FDownLoadCount = 0;
    std::atomic_bool FStop = false;
    std::atomic<qint64> FWorkCountMax = 0;
    std::atomic<qint64> FWorkCountCur = 0;
    std::atomic<TDownLoadStep> FDownLoadStep = dDownLoad;
    std::atomic_bool FDownFinish = false;
    std::atomic<qint64> FBytesPerSecond = 0;
    std::atomic<qint64> FBytesDownloaded = 0;

    // Rate sampling, worker thread only.
    qint64 m_sampleBytes = 0;
    qint64 m_sampleAtMs = -1;
    qint64 m_loggedAtMs = 0;
};

} // namespace update
