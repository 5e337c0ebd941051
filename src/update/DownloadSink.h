#pragma once

#include <QFile>
#include <QIODevice>

namespace update {

// Where a download's body goes, chosen once the answer's status is known:
// appended to the file, written over it from byte 0, or dropped.
class DownloadSink : public QIODevice {
public:
    explicit DownloadSink(const QString& path);

    bool appendToFile();
    bool restartFile();
    void discard();
    QString fileError() const { return m_file.errorString(); }
    bool flushFile() { return !m_file.isOpen() || m_file.flush(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    QFile m_file;
    bool m_discarding = true;
};

} // namespace update
