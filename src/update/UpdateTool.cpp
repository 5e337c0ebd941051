/*
 * Fetches one update item into a temporary file, checks it and installs it below the home folder.
 * CreateTool() makes that file and picks the subclass whose DoDownload() does the transfer.
 * Download() then runs the steps in order: destination, need check, Prepare(), transfer, SHA-256
 * and Setup(). Setup() compares the item's MD5, unpacks an archive item and passes the files to
 * installFiles(). Home and resource folders must be set first, because the destination is built
 * from them.
 */
#include "update/UpdateTool.h"

#include "crypto/MD5.h"
#include "crypto/Sha256.h"
#include "os/AnsiCodec.h"
#include "os/FileReplace.h"
#include "os/FreeSpace.h"
#include "os/SafeName.h"
#include "os/TempFolder.h"
#include "runlog/RunLog.h"
#include "update/ArchiveExtractor.h"
#include "update/UpdateToolAlbum.h"
#include "update/UpdateToolBaidu.h"
#include "update/UpdateToolFtp.h"
#include "update/UpdateToolHttp.h"
#include "update/UpdateToolNetDisk360.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QUuid>

namespace update {

QString withSeparator(const QString& path) {
    // "data/" stays as it is, while "data" gains the native separator. An empty path becomes a
    // bare separator, so the home folder must be set before FullPath() is used.
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QDir::separator();
}

namespace {

// A relative path from the server as its names. A leading separator, as in
// the Path "\\", still means the home folder.
base::Result<QStringList> relativeParts(const QString& path) {
    QString relative = path;
    // Strips a whole run of separators, so "\\data" is read as "data" below the home folder and
    // not as a rooted path.
    while (relative.startsWith(QLatin1Char('\\')) || relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    const auto parts = os::safeRelativeParts(relative);
    if (!parts)
        return base::Result<QStringList>::failure(
            QStringLiteral("%1 is refused: %2").arg(path, parts.error()));
    return parts;
}

// A copy whose every write is checked; a failure for want of space begins
// with the player's words for it.
base::Status copyFile(const QString& from, const QString& to) {
    using S = base::Status;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return S::failure(QStringLiteral("cannot read %1: %2").arg(from, source.errorString()));
    QFile copy(to);
    // Unbuffered, so a full disk shows up in the write() that hits it and not in a later flush
    // whose error would go unnoticed.
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return S::failure(QStringLiteral("cannot create %1: %2").arg(to, copy.errorString()));
    QByteArray block(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 length = source.read(block.data(), block.size());
        if (length < 0)
            return S::failure(QStringLiteral("cannot read %1: %2").arg(from, source.errorString()));
        if (length == 0)
            return base::success();
        if (copy.write(block.constData(), length) != length) {
            const auto free = os::freeSpace(to);
            const QString reason =
                QStringLiteral("cannot write %1: %2").arg(to, copy.errorString());
            // Space is blamed when less is free than the block needs: 100000 bytes free against a
            // block of 262144 puts kDiskFullText first, where installFiles() looks for it. If the
            // free space is unknown, the plain reason is returned.
            return S::failure(free && *free < length ? kDiskFullText + QStringLiteral(": ") + reason
                                                     : reason);
        }
    }
}

QString joined(const QStringList& parts) {
    return parts.join(QDir::separator());
}

// removeStaleTemporaryFiles() also finds its files by this prefix, so a more general one could
// make it delete files of other programs.
const QString kTemporaryPrefix = QStringLiteral("upd-");
// An installed file is written under this name beside its place first.
const QString kStagingSuffix = QStringLiteral(".updating");
const QString kMismatchNote = QStringLiteral("文件校验不符");

} // namespace

base::Result<QString> createTemporaryFile() {
    QTemporaryFile file(os::tempFolder() + kTemporaryPrefix + QStringLiteral("XXXXXX.tmp"));
    // The file has to outlive this object, as it holds the unique name until a tool fetches into
    // it. Removing it falls to whoever takes the path.
    file.setAutoRemove(false);
    if (!file.open())
        return base::Result<QString>::failure(
            QStringLiteral("cannot create a temporary file: %1").arg(file.errorString()));
    return QDir::toNativeSeparators(file.fileName());
}

void removeStaleTemporaryFiles() {
    constexpr qint64 kStaleSeconds = 10 * 60;
    const QDateTime staleBefore = QDateTime::currentDateTime().addSecs(-kStaleSeconds);
    const QFileInfoList files = QDir(os::tempFolder())
                                    .entryInfoList({kTemporaryPrefix + QStringLiteral("*.tmp")},
                                                   QDir::Files | QDir::Hidden);
    int removed = 0;
    for (const QFileInfo& file : files)
        if (file.lastModified() < staleBefore && QFile::remove(file.absoluteFilePath()))
            ++removed;
    if (removed > 0)
        runlog::WriteLog(QStringLiteral("删除残留临时文件 %1 个").arg(removed));
}

base::Result<std::unique_ptr<UpdateTool>> UpdateTool::CreateTool(const UpdateItem& updateItem,
                                                                 const UpdateServices& services) {
    using R = base::Result<std::unique_ptr<UpdateTool>>;
    // Made before the kind is looked at, since the tools take the path in their constructors. The
    // default branch removes it again, because no tool owns it there.
    const auto temp = createTemporaryFile();
    if (!temp)
        return R::failure(temp.error());
    std::unique_ptr<UpdateTool> tool;
    switch (updateItem.DownKind) {
    case catalogue::DownloadKind::Http:
        tool.reset(new HttpUpdateTool(updateItem, *temp, services.http));
        break;
    case catalogue::DownloadKind::BaiduNetDisk:
        tool.reset(new BaiduShareUpdateTool(updateItem, *temp, services.http));
        break;
    case catalogue::DownloadKind::NetDisk360:
        tool.reset(
            new NetDisk360UpdateTool(updateItem, *temp, services.http, services.NetDisk360Url));
        break;
    case catalogue::DownloadKind::Ftp:
        tool.reset(new FtpUpdateTool(updateItem, *temp));
        break;
    case catalogue::DownloadKind::Album:
        tool.reset(new AlbumUpdateTool(updateItem, *temp, services.http, services.AlbumDetailUrl));
        break;
    default:
        QFile::remove(*temp);
        break;
    }
    if (tool)
        tool->m_diskReserve = services.diskReserve;
    return R(std::move(tool));
}

UpdateTool::UpdateTool(const UpdateItem& updateItem, QString tempFileName)
    : m_updateItem(updateItem), m_tempFileName(std::move(tempFileName)) {}

UpdateTool::~UpdateTool() {
    // Runs whether or not the file was installed; setDeleteTempFile(false) leaves the file to the
    // caller.
    if (m_deleteTempFile)
        DeleteFile();
}

void UpdateTool::setHomePath(const QString& path) {
    m_homePath = path;
}

base::Result<QString> UpdateTool::FullPath() const {
    using R = base::Result<QString>;
    QString path = m_updateItem.Path;
    QStringList parts;
    if (path.startsWith(QLatin1Char('$'))) {
        const auto resource = relativeParts(m_resourcePath);
        if (!resource)
            return R::failure(resource.error());
        parts = *resource;
        path.remove(0, 1);
    } else if (path.startsWith(QLatin1String(".\\")) || path.startsWith(QLatin1String("./"))) {
        path.remove(0, 2);
    }
    const auto rest = relativeParts(path);
    if (!rest)
        return R::failure(rest.error());
    parts += *rest;
    QString full = withSeparator(m_homePath);
    if (!parts.isEmpty())
        full += joined(parts) + QDir::separator();
    return full;
}

base::Result<QString> UpdateTool::FullName() const {
    using R = base::Result<QString>;
    const auto folder = FullPath();
    if (!folder)
        return folder;
    // The name goes through the same check as the path. It may hold subfolders, which joined()
    // puts back with native separators.
    const auto name = relativeParts(m_updateItem.FileName);
    if (!name)
        return R::failure(name.error());
    // Without this test an empty name would return the folder as if it were the file.
    if (name->isEmpty())
        return R::failure(QStringLiteral("the item names no file"));
    return QString(*folder + joined(*name));
}

void UpdateTool::print(const QString& text) const {
    if (OnPrint)
        OnPrint(&m_updateItem, text);
}

void UpdateTool::progress(qint64 total, qint64 position) const {
    if (OnProgress)
        OnProgress(&m_updateItem, total, position);
}

base::Result<bool> UpdateTool::CheckNeedUpdate() {
    using R = base::Result<bool>;
    // The handler's answer is final: neither the present file nor its MD5 is looked at, and an
    // untouched need means no update.
    if (OnCheckNeedUpdateEvent) {
        bool need = false;
        OnCheckNeedUpdateEvent(&m_updateItem, need);
        return need;
    }
    print(QStringLiteral("正在检查：") + m_updateItem.FileName);
    const auto name = FullName();
    if (!name)
        return R::failure(name.error());
    if (!QFileInfo::exists(*name))
        return true;
    // Without a Code there is nothing to compare, so a file that is present counts as current.
    if (m_updateItem.Code.isEmpty())
        return false;
    const auto digest = crypto::MD5FileHex(*name);
    if (!digest)
        return R::failure(digest.error());
    return digest->compare(m_updateItem.Code, Qt::CaseInsensitive) != 0;
}

base::Status UpdateTool::Download() {
    // A destination outside the launcher's folder is refused before anything is fetched.
    if (const auto name = FullName(); !name) {
        print(QStringLiteral("更新失败：%1（目标不在登陆器目录内）").arg(m_updateItem.FileName));
        return base::Status::failure(name.error());
    }
    const auto need = CheckNeedUpdate();
    if (!need)
        return base::Status::failure(need.error());
    // Current items end here, before Prepare() resolves links for them.
    if (!*need)
        return base::success();
    print(QStringLiteral("正在更新：") + m_updateItem.FileName);
    Prepare();
    const auto fetched = DoDownload();
    if (!fetched)
        return base::Status::failure(fetched.error());
    // A failure result, handled above, carries its own error. False means that the transfer
    // failed, and m_transferFailure may hold the reason.
    if (!*fetched) {
        print(QStringLiteral("更新失败：") + m_updateItem.FileName +
              (m_diskFull ? QStringLiteral("（%1）").arg(kDiskFullText) : QString()));
        return base::Status::failure(m_transferFailure.isEmpty()
                                         ? QStringLiteral("the download failed")
                                         : m_transferFailure);
    }
    // Hashes the temporary file as fetched, so for an archive item the digest is that of the
    // archive itself, compared before anything is unpacked.
    if (const base::Status vouched = checkRequiredSha256(); !vouched) {
        print(QStringLiteral("更新失败：%1（%2）").arg(m_updateItem.FileName, kMismatchNote));
        return vouched;
    }
    if (const base::Status installed = Setup(); !installed) {
        printFailure();
        return installed;
    }
    print(QStringLiteral("更新完成：") + m_updateItem.FileName);
    return base::success();
}

void UpdateTool::printFailure() const {
    print(QStringLiteral("更新失败：") + m_updateItem.FileName +
          (m_failureNote.isEmpty() ? QString() : QStringLiteral("（%1）").arg(m_failureNote)));
}

base::Status UpdateTool::checkRequiredSha256() const {
    // Unset and empty differ: an unset digest asks for nothing, while an empty one goes on to the
    // format test.
    if (!m_requiredSha256)
        return base::success();
    if (!crypto::isSha256Hex(*m_requiredSha256))
        return base::Status::failure(QStringLiteral("the signed updates give it no SHA-256"));
    const auto digest = crypto::sha256FileHex(m_tempFileName);
    if (!digest)
        return base::Status::failure(digest.error());
    if (digest->compare(*m_requiredSha256, Qt::CaseInsensitive) != 0)
        return base::Status::failure(
            QStringLiteral("its SHA-256 is %1, signed %2").arg(*digest, *m_requiredSha256));
    return base::success();
}

base::Status UpdateTool::checkCode(const QString& file) const {
    if (m_updateItem.Code.isEmpty())
        return base::success();
    // For an archive item this is an unpacked path, which does not exist when the archive lacks
    // the item's file.
    if (!QFileInfo(file).isFile())
        return base::Status::failure(
            QStringLiteral("%1 is not among the fetched files").arg(m_updateItem.FileName));
    const auto digest = crypto::MD5FileHex(file);
    if (!digest)
        return base::Status::failure(digest.error());
    if (digest->compare(m_updateItem.Code, Qt::CaseInsensitive) != 0)
        return base::Status::failure(QStringLiteral("the MD5 of the fetched %1 is %2, not %3")
                                         .arg(m_updateItem.FileName, *digest, m_updateItem.Code));
    return base::success();
}

base::Status UpdateTool::Setup() {
    using S = base::Status;
    m_failureNote.clear();
    // Without a file marked good there is nothing to install and the result is still success, so
    // success alone does not prove that a file was written.
    if (!m_fileIsOk || m_tempFileName.isEmpty() || !QFileInfo::exists(m_tempFileName))
        return base::success();
    const auto fullPath = FullPath();
    if (!fullPath)
        return S::failure(fullPath.error());
    // FullName() begins with FullPath(), and the archive check below relies on it: with the 13
    // characters of "C:\game\data\" cut off, "C:\game\data\a.pak" leaves "a.pak", the name to look
    // for among the unpacked files.
    const auto fullName = FullName();
    if (!fullName)
        return S::failure(fullName.error());
    if (!m_updateItem.Zip) {
        if (const S matched = checkCode(m_tempFileName); !matched) {
            m_failureNote = kMismatchNote;
            return matched;
        }
        return installFiles({{m_tempFileName, *fullName}});
    }
    const auto members = unpackArchive();
    if (!members)
        return S::failure(members.error());
    // Set after unpackArchive(), which clears its own folder on failure. From here on the folder
    // goes on every return, also when the install fails.
    const auto removeUnpacked = qScopeGuard([this] { QDir(m_extractPath).removeRecursively(); });
    // The item's file among the members is what Code describes.
    if (const S matched = checkCode(m_extractPath + fullName->mid(fullPath->size())); !matched) {
        m_failureNote = kMismatchNote;
        return matched;
    }
    QList<std::pair<QString, QString>> files;
    for (const QString& member : *members) {
        const QString source = m_extractPath + QDir::toNativeSeparators(member);
        const QString target = *fullPath + QDir::toNativeSeparators(member);
        // Folders are created at once, so empty ones are installed too. Files wait for
        // installFiles(), which makes missing parent folders itself.
        if (!QFileInfo(source).isDir())
            files.append({source, target});
        else if (!QDir().mkpath(target))
            return S::failure(QStringLiteral("cannot create the folder %1").arg(target));
    }
    return installFiles(files);
}

base::Status UpdateTool::installFiles(const QList<std::pair<QString, QString>>& files) {
    using S = base::Status;
    // Every file is first written beside its target and only then moved over
    // it, so a full disk or a failed write keeps all the old files.
    QStringList staged;
    const auto removeStaged = qScopeGuard([&staged] {
        for (const QString& path : std::as_const(staged))
            QFile::remove(path);
    });
    for (const auto& [source, target] : files) {
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return S::failure(QStringLiteral("cannot create the folder of %1").arg(target));
        const QString beside = target + kStagingSuffix;
        // Listed before the copy starts, so the guard also removes a half-written file.
        staged.append(beside);
        if (const S copied = copyFile(source, beside); !copied) {
            if (copied.error().startsWith(kDiskFullText))
                m_failureNote = kDiskFullText;
            return copied;
        }
    }
    // staged and files were filled in the same order, so index i gives a copy and its target. If a
    // move fails, the guard removes the copies still waiting.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (const S moved = os::replaceFile(staged[i], files[i].second); !moved)
            return moved;
    }
    // The copies have been moved into place, so the guard is left with nothing to remove.
    staged.clear();
    return base::success();
}

base::Result<QStringList> UpdateTool::unpackArchive() {
    using R = base::Result<QStringList>;
    // The new UUID, 32 hex digits without dashes or braces, gives the archive a folder of its own,
    // which can be removed whole.
    m_extractPath =
        os::tempFolder() + QUuid::createUuid().toString(QUuid::Id128).toUpper() + QDir::separator();
    ArchiveExtractor extractor(os::ansiCodePage());
    extractor.logSkipped = false;
    const auto summary = extractor.Extract(m_tempFileName, m_extractPath);
    if (!summary) {
        QDir(m_extractPath).removeRecursively();
        if (ArchiveExtractor::isDiskFull(summary.error()))
            m_failureNote = kDiskFullText;
        return R::failure(summary.error());
    }
    // Other members may already be on disk when one is refused, so the folder is removed before
    // the whole archive is turned down.
    if (!summary->refused.isEmpty()) {
        QDir(m_extractPath).removeRecursively();
        m_failureNote = QStringLiteral("压缩包内有不安全的文件");
        return R::failure(summary->refused.join(QStringLiteral("; ")));
    }
    return summary->unpacked;
}

// Leaves the files to the caller: unlike Setup(), it neither removes the unpacked folder nor
// compares a digest. Paths are appended to List, which is not cleared first.
base::Status UpdateTool::ExtractFiles(QStringList& List) {
    m_failureNote.clear();
    if (!m_updateItem.Zip) {
        // ExtractPath() is now the folder that holds the temporary file, not one made for this
        // item, so a caller must not delete it as a whole.
        m_extractPath =
            withSeparator(QDir::toNativeSeparators(QFileInfo(m_tempFileName).absolutePath()));
        List.append(m_tempFileName);
        return base::success();
    }
    const auto members = unpackArchive();
    if (!members) {
        if (!m_failureNote.isEmpty())
            printFailure();
        return base::Status::failure(members.error());
    }
    for (const QString& member : *members) {
        const QString path = m_extractPath + QDir::toNativeSeparators(member);
        if (!QFileInfo(path).isDir())
            List.append(path);
    }
    return base::success();
}

void UpdateTool::DeleteFile() {
    // The name is kept after removal, so a second call, such as the destructor's, finds no file
    // and does nothing.
    if (!m_tempFileName.isEmpty() && QFileInfo::exists(m_tempFileName))
        QFile::remove(m_tempFileName);
}

} // namespace update
