#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A file system of some dozens of kilobytes for full-disk cases: a tmpfs
// where the test may mount one, else a loop-mounted ext2 image (256 KiB at
// least). It is unmounted when it goes.
class SmallFileSystem {
public:
    explicit SmallFileSystem(int kibibytes = 64);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Why none could be mounted; empty when one is.
    const QString& unavailable() const { return m_unavailable; }
    // The mounted folder, without a trailing separator.
    QString path() const { return m_mountPoint.path(); }
    QString filePath(const QString& name) const { return m_mountPoint.filePath(name); }

    // Takes every free byte with the file "filler", so that the next write
    // of new data fails for want of space.
    void fill();

private:
    QTemporaryDir m_mountPoint;
    QTemporaryDir m_imageFolder;
    bool m_mounted = false;
    QString m_unavailable;
};

} // namespace testsupport
