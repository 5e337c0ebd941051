/*
 * Handles what a self-update leaves beside the launcher: the note about a failed build and the
 * replaced launcher file. Both paths are derived from the launcher's own path by the update
 * module.
 */
#include "app/PreviousLauncher.h"

#include "runlog/RunLog.h"
#include "update/SwapScript.h"

#include <QFile>
#include <QRegularExpression>

namespace app {

QString reportFailedBuild(const QString& launcherPath) {
    QFile note(update::failedBuildNotePath(launcherPath));
    if (!note.open(QIODevice::ReadOnly))
        return {};
    // "MD5 STATUS", as the script wrote it; a few bytes at most.
    static const QRegularExpression form(QStringLiteral("^([0-9A-Fa-f]+) (-?[0-9]+)\\s*$"));
    // A note reading "9f3a -5" yields "9f3a" as the build and "-5" as the exit code; a note in
    // another form still gets a general log line.
    const QRegularExpressionMatch read = form.match(QString::fromLatin1(note.read(256)));
    note.close();
    runlog::WriteLog(read.hasMatch()
                         ? QStringLiteral("新登陆器 %1 启动失败 (退出码 %2)，已恢复本登陆器")
                               .arg(read.captured(1), read.captured(2))
                         : QStringLiteral("新登陆器启动失败，已恢复本登陆器"));
    if (!note.remove())
        runlog::WriteLog(QStringLiteral("无法删除 ") + note.fileName());
    // Without a match captured(1) is an empty string, the same answer as for no note.
    return read.captured(1);
}

void dropPreviousLauncher(const QString& launcherPath) {
    const QString previous = update::previousLauncherPath(launcherPath);
    if (!QFile::exists(previous))
        return;
    runlog::WriteLog((QFile::remove(previous) ? QStringLiteral("删除旧登陆器 %1")
                                              : QStringLiteral("无法删除旧登陆器 %1"))
                         .arg(previous));
}

} // namespace app
