/*
 * Splits a path into folder and name mask and lists that folder's matching files, hidden and
 * system ones included, without entering subfolders.
 */
#include "os/FileListing.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace os {

QStringList ListFiles(const QString& pathWithMask) {
    const QFileInfo pattern(QDir::fromNativeSeparators(pathWithMask));
    QStringList files;
    QDirIterator it(pattern.path(), {pattern.fileName()},
                    QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext())
        files.append(QDir::toNativeSeparators(it.next()));
    return files;
}

} // namespace os
