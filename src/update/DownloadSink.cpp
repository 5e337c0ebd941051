#include "update/DownloadSink.h"

namespace update {

DownloadSink::DownloadSink(const QString& path) : m_file(path) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool DownloadSink::appendToFile() {
    m_discarding = false;
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool DownloadSink::restartFile() {
    m_discarding = false;
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void DownloadSink::discard() {
    m_discarding = true;
}

qint64 DownloadSink::writeData(const char* data, qint64 length) {
    if (m_discarding)
        return length;
    const qint64 written = m_file.write(data, length);
    if (written != length)
        setErrorString(m_file.errorString());
    return written;
}

} // namespace update
