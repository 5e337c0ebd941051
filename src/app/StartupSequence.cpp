/*
 * Drives the launcher's start-up as one ordered list of steps, which ends early when a step
 * returns false or the closing callback answers true. The steps act on the objects in m_deps and
 * hand results on through members: m_catalogueRead decides whether startPackages goes on,
 * m_failedBuild whether updateLauncher tries the new build, and m_gameFolder must be built before
 * queueOnDemandItems uses it. The account buttons are held before the first step and released once
 * the system files have been handled, or by finish if the check ends before that.
 */
#include "app/StartupSequence.h"

#include "app/PreviousLauncher.h"
#include "app/StatusPanel.h"
#include "os/StateFolder.h"
#include "os/TempFolder.h"
#include "os/VersionInfo.h"
#include "runlog/RunLog.h"
#include "ui/AccountButtonGroup.h"
#include "update/SelfUpdate.h"
#include "update/UpdateItemRunner.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace app {

using runlog::WriteLog;

// Dependencies is mostly references, so the objects behind them must outlive this sequence.
StartupSequence::StartupSequence(Dependencies dependencies, std::function<bool()> closing,
                                 std::function<void()> endLauncher)
    : m_deps(dependencies), m_closing(std::move(closing)), m_endLauncher(std::move(endLauncher)) {}

void StartupSequence::run() {
    const QFileInfo launcher(m_deps.env.launcherPath);
    WriteLog(QStringLiteral("StartupCheck %1 %2 %3")
                 .arg(launcher.fileName(), launcher.absolutePath(),
                      os::readFileVersionInfo(m_deps.env.launcherPath).FileVersion));
    // Read before the steps start, because updateLauncher compares the offered build with it.
    m_failedBuild = reportFailedBuild(m_deps.env.launcherPath);
    update::removeStaleTemporaryFiles();
    // The account buttons wait for the system files, whatever the gate says
    // meanwhile.
    holdButtons();
    // False has three sources: startPackages without a catalogue, which has called finish itself,
    // a launcher swap, and a closed launcher. The last two leave m_checking true.
    const bool completed = runSteps({
                                        [this] { return readCatalogue(); },
                                        [this] { return prepareGameFolder(); },
                                        [this] { return readDisplaySettings(); },
                                        [this] { return startPackages(); },
                                        [this] { return updateLauncher(); },
                                        [this] { return queueOnDemandItems(); },
                                        [this] { return updateSystemFiles(); },
                                        // Only the system files must be current to play: the player
                                        // signs in and starts while the background set goes on.
                                        [this] {
                                            // Reached whether or not the system files succeeded,
                                            // since updateSystemFiles returns true either way. The
                                            // later call from finish then finds nothing held.
                                            releaseButtons();
                                            return true;
                                        },
                                        [this] { return updateBackgroundFiles(); },
                                    },
                                    m_closing);
    if (completed)
        finish(QStringLiteral("StartupCheck 完成"));
}

bool StartupSequence::readCatalogue() {
    // A failed read is only remembered here, so the game folder and display settings are still
    // prepared; startPackages acts on it.
    m_catalogueRead = m_deps.catalogue.CheckServerInfo();
    return true;
}

bool StartupSequence::prepareGameFolder() {
    m_gameFolder = std::make_unique<launch::GameFolder>(
        launch::GameFolder::Inputs{m_deps.env.launcherPath, m_deps.exeInfo.nGMChannel,
                                   m_deps.exeInfo.sAppName, m_deps.gameType,
                                   m_deps.env.desktopFolder},
        m_deps.registry);
    // The folder is resolved first; the path passed to setGame below is read from the same object
    // only after these calls.
    m_gameFolder->ResolveGameFolder();
    m_gameFolder->CopyLauncherIntoGameFolder();
    m_gameFolder->RestoreGameMainProgram();
    m_deps.gameStart.setGame(m_gameFolder->g_sTarnPath(), m_deps.gameType);
    return true;
}

bool StartupSequence::readDisplaySettings() {
    m_deps.local.ReadSettings();
    m_deps.local.FillResolutionList(m_deps.resolutionBoxes);
    return true;
}

bool StartupSequence::startPackages() {
    // Without a catalogue the steps after this one have nothing to work from. Returning false
    // keeps run() from calling finish, so it is called here.
    if (!m_catalogueRead) {
        finish(QStringLiteral("StartupCheck 完成 (服务器列表未取得)"));
        return false;
    }
    m_deps.packages.OpenDown(false);
    return true;
}

// Returns false only when a new launcher takes over. The empty check on m_failedBuild matters:
// without it, an empty LoginVerMD5 would equal an empty m_failedBuild and the update would be
// skipped as a failed build.
bool StartupSequence::updateLauncher() {
    // It has just failed to start: trying it again at once would only repeat
    // the swap and the failure. The next start tries again.
    if (!m_failedBuild.isEmpty() &&
        m_deps.serverInfo.LoginVerMD5.compare(m_failedBuild, Qt::CaseInsensitive) == 0) {
        WriteLog(QStringLiteral("UpdateMySelf: 新登陆器 %1 刚才启动失败，本次不再更新")
                     .arg(m_failedBuild));
        // Carries on with the running build, so the remaining update steps still happen.
        return true;
    }
    update::SelfUpdate selfUpdate(
        m_deps.status,
        {m_deps.env.launcherPath, os::tempFolder(),
         os::stateFolder(QStringLiteral("game-launcher")) + QStringLiteral("self-update.log"),
         QCoreApplication::applicationPid(),
         update::UpdateServices::fromSettings(m_deps.http, m_deps.settings)});
    // A new launcher is being swapped in: this one ends at once.
    if (!selfUpdate.UpdateMySelf(m_deps.serverInfo))
        return true;
    // The false below stops the sequence before the remaining steps, and finish is not reached, so
    // this run does not drop the previous launcher.
    m_endLauncher();
    return false;
}

bool StartupSequence::queueOnDemandItems() {
    const QFileInfo launcher(m_deps.env.launcherPath);
    m_gameFolder->CreateGameShortcut(m_deps.serverInfo.CreateShortCut,
                                     launch::withTrailingSeparator(launcher.absolutePath()));
    // These items are only registered with onDemandItems here; the System and Background
    // categories are downloaded by runFileSet during the check.
    for (const catalogue::UpdateItem* item :
         m_deps.serverInfo.enabledItems(catalogue::UpdateCategory::OnDemand))
        m_deps.onDemandItems.AddFile(item->FileName, item->Url, item->DownKind, item->Zip, false,
                                     item->Path);
    return true;
}

bool StartupSequence::updateSystemFiles() {
    // With no system files the runner is not built and the closing line is not shown. A failed run
    // is reported in the status panel and does not end the sequence.
    if (m_deps.serverInfo.SysFileCount() > 0)
        runFileSet(catalogue::UpdateCategory::System,
                   QStringLiteral("关键更新已完成,可以进入游戏了"));
    return true;
}

bool StartupSequence::updateBackgroundFiles() {
    if (m_deps.serverInfo.BgFileCount() > 0)
        runFileSet(catalogue::UpdateCategory::Background,
                   QStringLiteral("所有后台文件更新完成..."));
    return true;
}

// Ends in one of three messages: an error when the run itself failed, the failed items when the
// returned list is not empty, or closingLine when it is. Two failed items a and b are shown as
// "a、b".
void StartupSequence::runFileSet(catalogue::UpdateCategory type, const QString& closingLine) {
    update::UpdateItemRunner manager(
        m_deps.serverInfo, update::UpdateServices::fromSettings(m_deps.http, m_deps.settings));
    manager.setHomePath(QFileInfo(m_deps.env.launcherPath).absolutePath());
    // The same test that runSteps asks between steps, handed on so that closing can also be
    // noticed during a file set.
    manager.stopRequested = m_closing;
    manager.setProgressListener(&m_deps.status);
    const auto done = manager.DownloadBy(type);
    if (!done) {
        WriteLog(QStringLiteral("更新异常 %1").arg(done.error()));
        m_deps.status.Print(QStringLiteral("更新异常..."), runlog::MessageKind::Error);
    } else if (!done->isEmpty()) {
        m_deps.status.Print(QStringLiteral("更新失败：%1").arg(done->join(QStringLiteral("、"))),
                            runlog::MessageKind::Error);
    } else {
        m_deps.status.Print(closingLine, runlog::MessageKind::Normal);
    }
}

void StartupSequence::holdButtons() {
    // Remembers whether a request was really begun, so that buttons set after this point are not
    // given an endRequest without its beginRequest.
    m_buttonsHeld = m_buttons != nullptr;
    if (m_buttonsHeld)
        m_buttons->beginRequest();
}

void StartupSequence::releaseButtons() {
    // The exchange clears the flag as it reads it, so a second release does nothing and
    // beginRequest and endRequest stay paired.
    if (std::exchange(m_buttonsHeld, false))
        m_buttons->endRequest();
}

void StartupSequence::finish(const QString& line) {
    // Cleared before the buttons are released, so code that reacts to the release already sees
    // checking() as false.
    m_checking = false;
    releaseButtons();
    // This build has proved it starts.
    dropPreviousLauncher(m_deps.env.launcherPath);
    WriteLog(line);
}

} // namespace app
