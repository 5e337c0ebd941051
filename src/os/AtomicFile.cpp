#include "os/AtomicFile.h"

namespace os {

AtomicFile::AtomicFile(const QString& path) : m_file(path) {
    // Unbuffered, so that no write waits for a flush whose failure QSaveFile
    // (Qt 6.4) ignores before renaming an empty file over the old one.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        m_failure = QStringLiteral("cannot create a file beside %1: %2")
                        .arg(m_file.fileName(), m_file.errorString());
}

base::Status AtomicFile::write(const QString& path, QByteArrayView content) {
    AtomicFile file(path);
    file.append(content);
    return file.commit();
}

bool AtomicFile::append(QByteArrayView bytes) {
    while (m_failure.isEmpty() && !bytes.isEmpty()) {
        // A short write is retried, so that a full disk shows as its own error.
        const qint64 written = m_file.write(bytes.data(), bytes.size());
        if (written <= 0)
            m_failure =
                QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
        else
            bytes = bytes.sliced(written);
    }
    return m_failure.isEmpty();
}

base::Status AtomicFile::commit() {
    // After a failure the temporary file goes with m_file; the target stays.
    if (!m_failure.isEmpty())
        return base::Status::failure(m_failure);
    // QSaveFile syncs the data (fdatasync, FlushFileBuffers) before the rename,
    // so after a power cut the target holds the old bytes or the new ones.
    if (!m_file.commit())
        return base::Status::failure(
            QStringLiteral("cannot replace %1: %2").arg(m_file.fileName(), m_file.errorString()));
    return base::success();
}

} // namespace os
