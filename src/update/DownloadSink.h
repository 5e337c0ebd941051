#pragma once

#include <QFile>
#include <QIODevice>
#include <QString>

namespace update {

// The free space a download leaves on its disk when no size bounds it: an
// endless answer stops there instead of filling the disk.
inline constexpr qint64 kDiskReserveBytes = 256 * 1024 * 1024;
// What the player reads when a download stopped for want of space.
inline const QString kDiskFullText = QStringLiteral("磁盘空间不足");

// Where a download's body goes, chosen once the answer's status is known:
// appended to the file, written over it from byte 0, or dropped. A write
// that would take the file past its size limit, or the disk's free space
// below the reserve, is refused, and the transfer with it.
class DownloadSink : public QIODevice {
public:
    // Writes to the file at `path`, opened by appendToFile or restartFile.
    explicit DownloadSink(const QString& path);
    // Writes to `file`, open for writing, from where it stands.
    explicit DownloadSink(QFile& file);

    bool appendToFile();
    bool restartFile();
    void discard();
    QString fileError() const { return m_file->errorString(); }
    bool flushFile() { return !m_file->isOpen() || m_file->flush(); }

    // The size the whole file must have (-1: not known): the file may not
    // grow past it. Without one the disk keeps `diskReserve` bytes free.
    void expectSize(qint64 size, qint64 diskReserve);
    // The whole file's size as the answer offers it (-1: not said): it bounds
    // the file too. Empty when taken, else why the answer is refused.
    QString offerSize(qint64 size);
    // A write was refused because the disk is (or would be) full.
    bool diskFull() const { return m_diskFull; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    // Empty when `length` more bytes may be written, else why not.
    QString refusal(qint64 length);
    bool openFile(QIODevice::OpenMode mode);

    QFile m_ownFile;
    QFile* m_file;
    bool m_discarding = true;
    qint64 m_fileSize = 0;
    qint64 m_expectedSize = -1;
    qint64 m_sizeLimit = -1;
    qint64 m_diskReserve = 0;
    // Free bytes above the reserve when last asked, less what was written since.
    qint64 m_spaceLeft = -1;
    qint64 m_writtenSinceAsked = 0;
    bool m_diskFull = false;
};

} // namespace update
