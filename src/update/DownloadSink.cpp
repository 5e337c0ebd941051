#include "update/DownloadSink.h"

#include "os/FreeSpace.h"

#include <limits>

namespace update {

namespace {
// The disk is asked again after this much, and at every write once the
// reserve is that near, so that others' writes count too.
constexpr qint64 kAskDiskEveryBytes = 4 * 1024 * 1024;
// A write may take one block more than its bytes: the file's last one.
constexpr qint64 kBlockBytes = 4096;
} // namespace

DownloadSink::DownloadSink(const QString& path) : m_ownFile(path), m_file(&m_ownFile) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

DownloadSink::DownloadSink(QFile& file)
    : m_file(&file), m_discarding(false), m_fileSize(file.pos()) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool DownloadSink::openFile(QIODevice::OpenMode mode) {
    m_discarding = false;
    if (!m_file->open(mode))
        return false;
    m_fileSize = m_file->size();
    return true;
}

bool DownloadSink::appendToFile() {
    return openFile(QIODevice::WriteOnly | QIODevice::Append);
}

bool DownloadSink::restartFile() {
    return openFile(QIODevice::WriteOnly | QIODevice::Truncate);
}

void DownloadSink::discard() {
    m_discarding = true;
}

void DownloadSink::expectSize(qint64 size, qint64 diskReserve) {
    m_expectedSize = size;
    m_sizeLimit = size;
    m_diskReserve = size >= 0 ? 0 : diskReserve;
}

QString DownloadSink::offerSize(qint64 size) {
    if (m_expectedSize < 0) {
        m_sizeLimit = size;
        return {};
    }
    if (size >= 0 && size != m_expectedSize)
        return QStringLiteral("the server offers %1 bytes, the size given is %2")
            .arg(size)
            .arg(m_expectedSize);
    return {};
}

QString DownloadSink::refusal(qint64 length) {
    if (m_sizeLimit >= 0 && m_fileSize + length > m_sizeLimit)
        return QStringLiteral("the download passes its size of %1 bytes").arg(m_sizeLimit);
    if (m_diskReserve <= 0)
        return {};
    const qint64 needed = length + kBlockBytes;
    if (m_spaceLeft < needed + kAskDiskEveryBytes || m_writtenSinceAsked >= kAskDiskEveryBytes) {
        m_file->flush(); // what waits in the file's buffer takes its space only then
        const auto free = os::freeSpace(m_file->fileName());
        m_spaceLeft = free ? *free - m_diskReserve : std::numeric_limits<qint64>::max();
        m_writtenSinceAsked = 0;
    }
    if (m_spaceLeft < needed) {
        m_diskFull = true;
        return QStringLiteral("%1: the download would leave less than %2 MiB free")
            .arg(kDiskFullText)
            .arg(m_diskReserve / (1024 * 1024.0));
    }
    m_spaceLeft -= length;
    m_writtenSinceAsked += length;
    return {};
}

qint64 DownloadSink::writeData(const char* data, qint64 length) {
    if (m_discarding)
        return length;
    if (const QString refused = refusal(length); !refused.isEmpty()) {
        setErrorString(refused);
        return -1;
    }
    const qint64 written = m_file->write(data, length);
    if (written > 0)
        m_fileSize += written;
    if (written != length) {
        // A disk that filled up anyway (a size that was known, others' writes).
        const auto free = os::freeSpace(m_file->fileName());
        m_diskFull = free && *free < length;
        setErrorString(m_diskFull
                           ? QStringLiteral("%1: %2").arg(kDiskFullText, m_file->errorString())
                           : m_file->errorString());
    }
    return written;
}

} // namespace update
