#pragma once

#include "base/Result.h"
#include "catalogue/ServerConfiguration.h"
#include "config/BuildSettings.h"
#include "update/DownloadSink.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace net {
class HttpClient;
}

namespace update {

using catalogue::UpdateItem;

using TPrintEvent = std::function<void(const UpdateItem* item, const QString& Value)>;
using TProgressEvent =
    std::function<void(const UpdateItem* item, qint64 AllSize, qint64 APosition)>;
using TCheckNeedUpdateEvent = std::function<void(const UpdateItem* item, bool& Need)>;

// What the tools fetch with: the HTTP client of the thread they run on, and
// the outside services some download kinds resolve their links through.
struct UpdateServices {
    net::HttpClient& http;
    QString NetDisk360Url;  // base address of the 360 netdisk service
    QString AlbumDetailUrl; // picture-detail address prefix of the photo album
    // Free space a transfer whose size is not given leaves on the disk.
    qint64 diskReserve = kDiskReserveBytes;

    static UpdateServices fromSettings(net::HttpClient& http,
                                       const config::BuildSettings& settings) {
        return {http, settings.NetDisk360Url, settings.AlbumDetailUrl};
    }
};

// Fetches one update item by its download kind and installs it below the
// home folder. Lives for one item: created, configured, run once, destroyed.
// A failure result stands for an operation that could not complete (a file
// that cannot be read, written or fetched); the caller decides what follows.
class UpdateTool {
public:
    // The tool for the item's download kind; null for an unknown kind. Fails
    // when the temporary file cannot be created. The item must outlive the tool.
    static base::Result<std::unique_ptr<UpdateTool>> CreateTool(const UpdateItem& updateItem,
                                                                const UpdateServices& services);

    virtual ~UpdateTool();
    UpdateTool(const UpdateTool&) = delete;
    UpdateTool& operator=(const UpdateTool&) = delete;

    const QString& HomePath() const { return m_homePath; }
    void setHomePath(const QString& path);
    // The folder a Path beginning with "$" stands for, relative to the home folder.
    const QString& ResourcePath() const { return m_resourcePath; }
    void setResourcePath(const QString& path) { m_resourcePath = path; }
    // The fetched file is installed only when its SHA-256 is this one: the
    // digest signed updates vouch for (none or a malformed one refuses all).
    void requireSha256(const QString& digest) { m_requiredSha256 = digest; }
    // Whether the fetched file may be installed; always when nothing is required.
    base::Status checkRequiredSha256() const;
    // Whether `file` is the one the item's Code (MD5) describes; always when
    // the item has none.
    base::Status checkCode(const QString& file) const;
    bool DeleteTempFile() const { return m_deleteTempFile; }
    void setDeleteTempFile(bool remove) { m_deleteTempFile = remove; }

    // The destination folder (ending in a separator) and file. Paths from the
    // server are split on both separators; one that would leave the home
    // folder fails.
    base::Result<QString> FullPath() const;
    base::Result<QString> FullName() const;
    const QString& TempFileName() const { return m_tempFileName; }
    // Where the last archive was unpacked, or the temporary file's folder;
    // ends in a separator once set.
    const QString& ExtractPath() const { return m_extractPath; }
    // The amount progress is counted against.
    virtual qint64 Size() const = 0;

    // True when the item must be fetched. Fails when the present file cannot be read.
    base::Result<bool> CheckNeedUpdate();
    // Need check, Prepare, DoDownload and Setup, with the player's messages.
    base::Status Download();
    // Resolves what the download needs (share links, album parts).
    virtual void Prepare() {}
    // Fetches into the temporary file: true with a non-empty file, false when
    // the transfer failed; a failure result when the run could not go on.
    virtual base::Result<bool> DoDownload() = 0;
    // Why the last DoDownload returned false, when the tool knows.
    const QString& TransferFailure() const { return m_transferFailure; }
    // Installs the fetched file (or the archive's members) below FullPath,
    // once the item's file is the one its Code describes. Each file is
    // written beside its target and then moved over it: a failure keeps the
    // old files.
    base::Status Setup();
    // Unpacks an archive item into a new ExtractPath and lists the unpacked
    // files' full paths (folders are not listed: their files carry them);
    // an item without Zip lists its temporary file alone.
    base::Status ExtractFiles(QStringList& List);
    // Removes the temporary file.
    void DeleteFile();

    TProgressEvent OnProgress;
    TPrintEvent OnPrint;
    // When set, it alone decides whether the item is fetched; nothing is printed.
    TCheckNeedUpdateEvent OnCheckNeedUpdateEvent;

protected:
    UpdateTool(const UpdateItem& updateItem, QString tempFileName);

    void print(const QString& text) const;
    void progress(qint64 total, qint64 position) const;

    const UpdateItem& m_updateItem;
    bool m_fileIsOk = false;
    // Set by DoDownload with its false: the item's failure carries it, so it is logged once.
    QString m_transferFailure;
    bool m_diskFull = false; // and the transfer stopped for want of space
    qint64 m_diskReserve = kDiskReserveBytes;

private:
    // Unpacks the archive into a new ExtractPath; the members' relative
    // names in archive order. Refuses the whole archive when one member's
    // name is not safe here (os::safeRelativeParts).
    base::Result<QStringList> unpackArchive();
    // Installs each (source, target) pair; all are staged before any is moved.
    base::Status installFiles(const QList<std::pair<QString, QString>>& files);
    // "更新失败：" with the item's name and what the last failure noted.
    void printFailure() const;

    // Told to the player with the failure of Setup or ExtractFiles.
    QString m_failureNote;
    QString m_extractPath;
    QString m_tempFileName;
    QString m_homePath;
    QString m_resourcePath;
    bool m_deleteTempFile = true;
    std::optional<QString> m_requiredSha256;
};

// The folder with one trailing separator, either kind accepted.
QString withSeparator(const QString& path);

// A new empty file with a unique name in the user's temporary folder.
base::Result<QString> createTemporaryFile();
// Removes what createTemporaryFile made for runs that were killed. Files
// touched in the last minutes stay: another launcher may be writing them.
void removeStaleTemporaryFiles();

} // namespace update
