/*
 * Derives the crash report's path from the run log's path, and moves a report found there to a
 * name carrying its last-modified time.
 */
#include "app/CrashNotice.h"

#include "os/CrashReport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace app {

QString crashReportPath(const QString& runLogPath) {
    QString path = runLogPath;
    // Only a trailing ".log" is cut: "a.log" becomes "a-crash" plus the suffix, but "a.txt"
    // becomes "a.txt-crash" plus it.
    if (path.endsWith(QLatin1String(".log")))
        path.chop(4);
    return path + QStringLiteral("-crash") + os::crashReportSuffix();
}

QString takeCrashReport(const QString& reportPath) {
    const QFileInfo report(reportPath);
    if (!report.exists())
        return {};
    const QString kept = report.path() + QLatin1Char('/') + report.completeBaseName() +
                         report.lastModified().toString(QStringLiteral("-yyyyMMdd-HHmmss")) +
                         QLatin1Char('.') + report.suffix();
    // QFile::rename refuses to overwrite, so a file already under this name has to go first.
    QFile::remove(kept);
    // A report that cannot be moved stays where it is, and is told again.
    const QString told = QFile::rename(reportPath, kept) ? kept : reportPath;
    return QDir::toNativeSeparators(QFileInfo(told).absoluteFilePath());
}

} // namespace app
