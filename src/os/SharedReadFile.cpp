/*
 * Checks a requested range against the current file size before reading it whole through
 * readRange().
 */
#include "os/SharedReadFile.h"

namespace os {

std::optional<QByteArray> SharedReadFile::readAt(qint64 position, qint64 count) {
    const qint64 fileSize = size();
    // Subtracting avoids an overflow of position + count: in 10 bytes, position 8 with count 3
    // fails because 3 > 2.
    if (position < 0 || count < 0 || fileSize < 0 || position > fileSize ||
        count > fileSize - position) {
        m_error = QStringLiteral("position %1 (+%2) is outside the file of %3 bytes")
                      .arg(position)
                      .arg(count)
                      .arg(fileSize);
        return std::nullopt;
    }
    QByteArray bytes(count, Qt::Uninitialized);
    if (!readRange(position, bytes.data(), count))
        return std::nullopt;
    return bytes;
}

} // namespace os
