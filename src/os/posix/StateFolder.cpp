/*
 * Names an application's state folder, ending in a separator, without creating it.
 */
#include "os/StateFolder.h"

#include <QDir>

namespace os {

QString stateFolder(const QString& application) {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored like an empty one.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::toNativeSeparators(base + QLatin1Char('/') + application) + QDir::separator();
}

} // namespace os
