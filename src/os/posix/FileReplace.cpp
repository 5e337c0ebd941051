/*
 * Moves a file over another with rename, which replaces an existing target in one step. Between
 * file systems it fails; nothing is copied instead.
 */
#include "os/FileReplace.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace os {

base::Status replaceFile(const QString& from, const QString& to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return base::success();
    return base::Status::failure(QStringLiteral("cannot move %1 to %2: %3")
                                     .arg(from, to, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace os
