#include "update/ArchiveExtractor.h"

#include "os/FileReplace.h"
#include "os/SafeName.h"
#include "os/ThreadFolderScope.h"
#include "os/Utf8NameScope.h"
#include "runlog/RunLog.h"
#include "update/DownloadSink.h"
#include "update/LinkFreeFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <memory>

namespace update {

namespace {

struct ReaderFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterFree {
    void operator()(archive* a) const { archive_write_free(a); }
};

QString archiveError(archive* a) {
    const char* text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown archive error");
}

// A member that could not be written, with the system's reason; a full disk
// is told as such.
QString writeFailure(const QString& what, const QString& name, archive* writer) {
    const int code = archive_errno(writer);
    QString reason = QStringLiteral("%1 %2: %3").arg(what, name, archiveError(writer));
    if (code > 0)
        reason += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(code)));
    return code == ENOSPC ? kDiskFullText + QStringLiteral(": ") + reason : reason;
}

// The member's path relative to the destination, or an empty text with the
// reason it is refused. Windows archives separate with backslashes.
QString safeRelativePath(const QString& name, QString& reason) {
    const auto parts = os::safeRelativeParts(name);
    if (!parts) {
        reason = parts.error();
        return {};
    }
    if (parts->isEmpty()) {
        reason = QStringLiteral("empty name");
        return {};
    }
    return parts->join(QLatin1Char('/'));
}

// Why a member of this kind is not unpacked; empty for files and folders.
QString refusedKind(archive_entry* entry) {
    const auto type = archive_entry_filetype(entry);
    if (archive_entry_hardlink(entry) || type == AE_IFLNK)
        return QStringLiteral("links are not unpacked");
    if (type != AE_IFREG && type != AE_IFDIR)
        return QStringLiteral("not a file or folder");
    return {};
}

// Names travel as wide characters: libarchive converts them without the C
// runtime's locale on Windows, and through the UTF-8 name scope elsewhere.
QString entryName(archive_entry* entry) {
    const wchar_t* name = archive_entry_pathname_w(entry);
    return name ? QString::fromWCharArray(name) : QString();
}

// The writer's own link check (ARCHIVE_EXTRACT_SECURE_SYMLINKS) looks at every
// folder of every member again; LinkFreeFolders looks at each folder once.
constexpr int kWriterFlags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT;

// A file member is written under this name beside its place and moved into
// it once complete: a full disk or a kill leaves the earlier file whole.
// (libarchive's own safe writes would move a cut-short member into place
// when the writer is closed after a failure.)
const QString kStagingSuffix = QStringLiteral(".unpacking");

} // namespace

bool ArchiveExtractor::isDiskFull(const QString& failure) {
    return failure.startsWith(kDiskFullText);
}

ArchiveExtractor::ArchiveExtractor(unsigned nameCodePage) : m_codePage(nameCodePage) {}

base::Result<ArchiveExtractor::Summary>
ArchiveExtractor::Extract(const QString& archivePath, const QString& destination) const {
    using R = base::Result<Summary>;
    if (!QDir().mkpath(destination))
        return R::failure(QStringLiteral("cannot create the folder %1").arg(destination));
    // Without symbolic links in the destination itself, the only links on a
    // member's way are inside it, which are refused.
    const QString root = QFileInfo(destination).canonicalFilePath();
    LinkFreeFolders links(root);
    // Converting names to the file system's encoding needs a UTF-8 locale on this thread.
    const os::Utf8NameScope utf8Names;

    std::unique_ptr<archive, ReaderFree> reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    archive_read_support_format_7zip(reader.get());
    archive_read_support_filter_all(reader.get());
    const QByteArray charset = "zip:hdrcharset=CP" + QByteArray::number(m_codePage);
    if (archive_read_set_options(reader.get(), charset.constData()) != ARCHIVE_OK)
        return R::failure(QStringLiteral("code page %1 is not supported: %2")
                              .arg(m_codePage)
                              .arg(archiveError(reader.get())));
    if (archive_read_open_filename_w(reader.get(), archivePath.toStdWString().c_str(), 64 * 1024) !=
        ARCHIVE_OK)
        return R::failure(
            QStringLiteral("cannot open %1: %2").arg(archivePath, archiveError(reader.get())));

    // With the archive open, members are written by paths inside the
    // destination where this thread can work there: each open and move then
    // walks only their own folders, not every folder above the destination.
    const os::ThreadFolderScope inDestination(root);
    const QString base = inDestination.entered() ? QString() : root + QLatin1Char('/');

    std::unique_ptr<archive, WriterFree> writer(archive_write_disk_new());
    archive_write_disk_set_options(
        writer.get(),
        kWriterFlags | (inDestination.entered() ? ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS : 0));
    // Closing the writer completes the member in progress, so a failure closes
    // it first and then removes what was staged.
    QString staged;
    const auto fail = [&](const QString& reason) {
        writer.reset();
        if (!staged.isEmpty())
            QFile::remove(staged);
        return R::failure(reason);
    };

    Summary summary;
    int index = 0;
    for (;; ++index) {
        archive_entry* entry = nullptr;
        const int header = archive_read_next_header(reader.get(), &entry);
        if (header == ARCHIVE_EOF)
            break;
        if (header < ARCHIVE_WARN)
            return R::failure(
                QStringLiteral("%1 is damaged: %2").arg(archivePath, archiveError(reader.get())));
        const QString name = entryName(entry);
        QString reason;
        const QString relative = safeRelativePath(name, reason);
        if (reason.isEmpty())
            reason = refusedKind(entry);
        if (!reason.isEmpty()) {
            if (logSkipped)
                runlog::WriteLog(QStringLiteral("解压跳过 %1: %2").arg(name, reason));
            summary.refused.append(name + QStringLiteral(": ") + reason);
            continue;
        }
        if (onMember)
            onMember(name, index);
        if (onMemberProgress)
            onMemberProgress(0);

        const bool folder = archive_entry_filetype(entry) == AE_IFDIR;
        // A link in a member's own place gives way to it, as the staged file
        // moves over one; members are never written through one.
        QString link = links.firstLink(relative, folder);
        if (folder && link == relative && QFile::remove(root + QLatin1Char('/') + relative))
            link.clear();
        if (!link.isEmpty())
            return fail(QStringLiteral("cannot unpack %1: %2 is a link").arg(name, link));
        const QString target = QDir::toNativeSeparators(base + relative);
        staged = folder ? QString() : target + kStagingSuffix;
        archive_entry_copy_pathname_w(entry, (folder ? target : staged).toStdWString().c_str());
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            return fail(writeFailure(QStringLiteral("cannot unpack"), name, writer.get()));
        const la_int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        la_int64_t written = 0;
        int percent = 0;
        // Folders carry no data; the RAR 5 reader refuses to read any from them.
        while (!folder) {
            if (stopRequested && stopRequested())
                return fail(QStringLiteral("unpacking was stopped"));
            const void* block = nullptr;
            size_t length = 0;
            la_int64_t offset = 0;
            const int read = archive_read_data_block(reader.get(), &block, &length, &offset);
            if (read == ARCHIVE_EOF)
                break;
            if (read < ARCHIVE_WARN)
                return fail(
                    QStringLiteral("cannot read %1: %2").arg(name, archiveError(reader.get())));
            // The disk writer answers a failed write (a full disk) with a
            // warning; every result below zero is a failure.
            if (archive_write_data_block(writer.get(), block, length, offset) < ARCHIVE_OK)
                return fail(writeFailure(QStringLiteral("cannot write"), name, writer.get()));
            written = offset + static_cast<la_int64_t>(length);
            const int now = size > 0 ? static_cast<int>(written * 100 / size) : 100;
            if (onMemberProgress && now != percent)
                onMemberProgress(percent = now);
        }
        // Anything but success (its warnings are attributes not restored)
        // leaves the member other than the archive describes it.
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return fail(writeFailure(QStringLiteral("cannot finish"), name, writer.get()));
        if (!folder) {
            if (const base::Status moved = os::replaceFile(staged, target); !moved)
                return fail(moved.error());
            staged.clear();
        }
        if (onMemberProgress && percent != 100)
            onMemberProgress(100);
        summary.unpacked.append(relative);
    }
    if (archive_write_close(writer.get()) < ARCHIVE_WARN)
        return R::failure(archiveError(writer.get()));
    return summary;
}

} // namespace update
