/*
 * Moves the launcher off the Windows system drive by copying it to another fixed drive and leaving
 * the rest to a script. relocationFolder() only chooses the target and takes its drive facts as
 * parameters, while relocateFromSystemDrive() supplies the real ones and does the file work. Every
 * failure is logged and answers false, so the caller carries on from the present place.
 */
#include "app/Relocation.h"

#include "os/Drives.h"
#include "os/StateFolder.h"
#include "os/TempFolder.h"
#include "runlog/RunLog.h"
#include "update/WriteSwapScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace app {

std::optional<QString> relocationFolder(const QString& launcherPath, const QString& systemDrive,
                                        const std::function<bool(const QString&)>& isFixedDrive) {
    // Only the first two characters count, regardless of case: "c:\Games\a.exe" matches "C:". A
    // copy started from its new drive fails this test and so does not move again.
    if (systemDrive.isEmpty() || launcherPath.left(2).toLower() != systemDrive.toLower())
        return std::nullopt;
    const QChar systemLetter = systemDrive.at(0).toUpper();
    // With C: as the system drive, D: is the first candidate; if D: is not fixed and E: is, the
    // answer is "E:/Vokm2/".
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        if (QLatin1Char(letter) == systemLetter)
            continue;
        const QString root = QLatin1Char(letter) + QStringLiteral(":/");
        if (isFixedDrive(root))
            return root + QStringLiteral("Vokm2/");
    }
    return std::nullopt;
}

bool relocateFromSystemDrive(const QString& launcherPath) {
    const auto folder = relocationFolder(QDir::toNativeSeparators(launcherPath), os::systemDrive(),
                                         os::isFixedDrive);
    if (!folder)
        return false;
    const QString copy = *folder + QFileInfo(launcherPath).fileName();
    // QFile::copy() does not overwrite, so an older copy must be removed first. The conditions
    // short-circuit, so no copy is tried once a step has failed.
    if (!QDir().mkpath(*folder) || (QFile::exists(copy) && !QFile::remove(copy)) ||
        !QFile::copy(launcherPath, copy)) {
        runlog::WriteLog(QStringLiteral("无法复制登陆器到 ") + copy);
        return false;
    }

    const QString running = QDir::toNativeSeparators(launcherPath);
    const QString temp = os::tempFolder();
    update::SwapScriptInputs inputs;
    // A launcher run from the temporary folder (out of an archive viewer)
    // is left there to be cleaned up with it.
    if (!running.contains(temp, Qt::CaseInsensitive))
        inputs.runningFile = running;
    inputs.newLauncher = QDir::toNativeSeparators(copy);
    const update::SwapScriptContext context{temp, QCoreApplication::applicationPid(),
                                            os::stateFolder(QStringLiteral("game-launcher")) +
                                                QStringLiteral("self-update.log")};
    const auto script = update::WriteSwapScript(inputs, context, QDir::toNativeSeparators(*folder));
    // The copy stays in the target folder when the script cannot start; a later attempt replaces
    // it.
    if (!script) {
        runlog::WriteLog(QStringLiteral("无法启动转移脚本 ") + script.error());
        return false;
    }
    runlog::WriteLog(QStringLiteral("登陆器转移到 ") + copy);
    os::notifyAssociationsChanged();
    return true;
}

} // namespace app
