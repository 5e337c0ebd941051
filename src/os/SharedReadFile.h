#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace os {

// A file opened for reading while other processes may read, write or
// delete it. Positions and sizes are 64-bit.
class SharedReadFile {
public:
    SharedReadFile() = default;
    ~SharedReadFile();
    SharedReadFile(const SharedReadFile&) = delete;
    SharedReadFile& operator=(const SharedReadFile&) = delete;

    bool open(const QString& path);
    bool isOpen() const { return m_handle >= 0; }
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

    // Current size, or -1 when it cannot be read.
    qint64 size() const;
    // Exactly `count` bytes at `position`, or nothing when the range is not
    // inside the file or the read fails.
    std::optional<QByteArray> readAt(qint64 position, qint64 count);
    // Reads up to `maxCount` bytes from the current position into `buffer`:
    // the count read, 0 at the end, -1 on a read error.
    qint64 readNext(char* buffer, qint64 maxCount);

private:
    void close();
    // Exactly `count` bytes at `position` (inside the file) into `into`;
    // false, with the reason kept, when the read fails.
    bool readRange(qint64 position, char* into, qint64 count);

    qintptr m_handle = -1;
    QString m_path;
    QString m_error;
};

} // namespace os
