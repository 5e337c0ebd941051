#include "os/DesktopShortcut.h"

#include "os/AtomicFile.h"
#include "os/Diagnostics.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace os {

namespace {

// Desktop entry values may not hold line breaks; backslashes are escaped.
QString entryValue(QString text) {
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// Exec arguments are quoted, with the characters the desktop-entry format reserves escaped.
QString execArgument(const QString& path) {
    QString quoted = path;
    for (const char* special : {"\\", "\"", "`", "$"})
        quoted.replace(QLatin1String(special), QLatin1Char('\\') + QLatin1String(special));
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QLatin1Char('"') + entryValue(quoted) + QLatin1Char('"');
}

} // namespace

QString desktopFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QDir::separator();
}

bool createDesktopShortcut(const QString& target, const QString& title, const QString& folder) {
    if (title.contains(QLatin1Char('/')) || title.isEmpty())
        return false;
    const QString path = QDir(folder).filePath(title + QStringLiteral(".desktop"));
    if (QFileInfo::exists(path))
        return true;
    QDir().mkpath(folder);
    const QString entry =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nPath=%3\n")
            .arg(entryValue(title), execArgument(target),
                 entryValue(QFileInfo(target).absolutePath()));
    // A half-written entry would count as "already there" on every later start.
    if (const base::Status written = AtomicFile::write(path, entry.toUtf8()); !written) {
        qCWarning(lcOs) << written.error();
        return false;
    }
    // Some desktops start only entries marked executable; the entry works elsewhere.
    if (!QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner))
        qCWarning(lcOs) << "cannot mark the desktop entry executable:" << path;
    return true;
}

} // namespace os
