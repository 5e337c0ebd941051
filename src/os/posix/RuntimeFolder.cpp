#include "os/posix/RuntimeFolder.h"

#include "os/StateFolder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

// The folder is this user's own and closed to everybody else.
bool isPrivateFolder(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// `path` made, or found, as this user's private folder.
bool privateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return false;
    // Ours, but left open by an umask or an earlier version: closed now.
    return (info.st_mode & 077) == 0 || ::chmod(name.constData(), S_IRWXU) == 0;
}

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString runtimeFolder(QString& error) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return withSlash(runtime);
    const QString temp =
        withSlash(QDir::tempPath()) + QStringLiteral("game-launcher-%1").arg(::geteuid());
    if (privateFolder(temp))
        return withSlash(temp);
    // The temporary folder's name was taken by somebody else.
    const QString state = QDir::fromNativeSeparators(stateFolder(QStringLiteral("game-launcher")));
    if (QDir().mkpath(state) && privateFolder(state + QStringLiteral("run")))
        return state + QStringLiteral("run/");
    error = QStringLiteral("no folder of this user's own for the instance lock (%1, %2)")
                .arg(temp, state + QStringLiteral("run"));
    return {};
}

} // namespace os
