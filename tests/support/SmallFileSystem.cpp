/*
 * Mounts a file system of limited size on a temporary folder and can fill it up. The constructor
 * tries a tmpfs first and then an ext2 image through a loop device; if both fail, the collected
 * messages become the reason that unavailable() returns. Each external command goes through run(),
 * where an empty string means success.
 */
#include "support/SmallFileSystem.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace testsupport {

namespace {

// Empty when the program ran and succeeded, else what it said.
QString run(const QString& program, const QStringList& arguments) {
    QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) // mkfs and mount live in the administrator's folders
        found = QStandardPaths::findExecutable(
            program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (found.isEmpty())
        return program + QStringLiteral(" is not installed");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(found, arguments);
    // Also false when the program could not be started; errorString() tells the two cases apart.
    if (!process.waitForFinished(30000))
        return program + QStringLiteral(": ") + process.errorString();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()).trimmed();
    return {};
}

} // namespace

SmallFileSystem::SmallFileSystem(int kibibytes) {
    const QString tmpfs =
        run(QStringLiteral("mount"),
            {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
             QStringLiteral("size=%1k").arg(kibibytes), QStringLiteral("tmpfs"), path()});
    if (tmpfs.isEmpty()) {
        m_mounted = true;
        return;
    }
    const QString image = m_imageFolder.filePath(QStringLiteral("small.img"));
    QFile file(image);
    // The image gets its full size before mkfs runs, as mkfs takes the size from the file: the
    // default of 64 is raised to 256, which makes 262144 bytes.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qMax(256, kibibytes) * 1024)) {
        m_unavailable = tmpfs + QStringLiteral("; cannot make an image: ") + file.errorString();
        return;
    }
    file.close();
    // -F accepts a plain file in place of a device, and -m 0 keeps no blocks back for the
    // superuser.
    QString loop =
        run(QStringLiteral("mkfs.ext2"), {QStringLiteral("-q"), QStringLiteral("-F"),
                                          QStringLiteral("-m"), QStringLiteral("0"), image});
    if (loop.isEmpty())
        loop = run(QStringLiteral("mount"),
                   {QStringLiteral("-o"), QStringLiteral("loop"), image, path()});
    if (loop.isEmpty())
        m_mounted = true;
    else
        m_unavailable = tmpfs + QStringLiteral("; ") + loop;
}

// The body runs before the members are destroyed, so the mount is gone when the temporary folders
// are deleted.
SmallFileSystem::~SmallFileSystem() {
    if (m_mounted)
        run(QStringLiteral("umount"), {path()});
}

void SmallFileSystem::fill() {
    // Unbuffered, so that a full disk shows in the result of the write itself and ends the loops.
    QFile filler(filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    // The last block may have ended within a page that still has room.
    while (filler.write("f", 1) == 1) {
    }
}

} // namespace testsupport
