/*
 * Brings the launcher up in a fixed order: configuration, run log, instance lock, relocation,
 * crash reporter, display check, then the controller and its windows. The configuration comes
 * first because its title names both the log and the lock. Each early return ends the process
 * before a window is built, with 0 when another copy has the lock or relocation takes over and 1
 * on an error. Once the windows are shown, the event loop runs until quit is requested.
 */
#include "app/CrashNotice.h"
#include "app/LauncherController.h"
#include "app/LauncherWindows.h"
#include "app/LogFolderMenu.h"
#include "app/MessageBoxPrompts.h"
#include "app/Relocation.h"
#include "app/SingleInstance.h"
#include "config/AppendedConfig.h"
#include "config/BuildSettings.h"
#include "localsettings/TitleFileName.h"
#include "os/CrashReport.h"
#include "os/DesktopShortcut.h"
#include "os/DisplayDepth.h"
#include "os/StateFolder.h"
#include "os/TempFolder.h"
#include "runlog/RunLog.h"
#include "ui/IuApplication.h"
#include "ui/MainForm.h"
#include "ui/SplashForm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

using runlog::WriteLog;

// The run log of one launcher title in the user's state folder.
QString runLogPath(const QString& title) {
    const QString folder = os::stateFolder(QStringLiteral("game-launcher"));
    // Creates the folder when it does not exist yet, so that the log file has a place to go.
    QDir().mkpath(folder);
    return folder + localsettings::titleFileName(title) + QStringLiteral(".log");
}

void makeLauncherFolderCurrent(const QString& launcherFolder) {
    // A failure is only logged and the start goes on in the old folder.
    if (QDir::current() != QDir(launcherFolder) && !QDir::setCurrent(launcherFolder))
        WriteLog(QStringLiteral("无法进入登陆器目录 ") + launcherFolder);
}

int runLauncher(QApplication& application) {
    const QString launcherPath = QCoreApplication::applicationFilePath();
    WriteLog(QStringLiteral("程序启动 ") + runlog::logTimestamp());

    const config::BuildSettings& settings = config::BuildSettings::compiledIn();
    const config::KeyRing keys(settings);
    const auto exeInfo = config::AppendedConfig(launcherPath, keys).ReadExeInfo();
    if (!exeInfo) {
        // The title is part of the configuration that could not be read, so a fixed log name is
        // used instead.
        runlog::RunLog::instance().attachFile(runLogPath(QStringLiteral("launcher")));
        WriteLog(QStringLiteral("读取配置失败 ") + exeInfo.error());
        app::showStartupError(QStringLiteral("启动登陆器失败，登陆器已损坏。Code(CONFIG)"));
        return 1;
    }
    const QString title = exeInfo->sTitle;
    QGuiApplication::setApplicationDisplayName(title);
    const QString logPath = runLogPath(title);
    runlog::RunLog::instance().attachFile(logPath);

    // Lives until runLauncher returns, and so outlasts the controller and the windows declared
    // after it.
    app::SingleInstance instance(title);
    switch (instance.acquire()) {
    case os::InstanceLock::Outcome::Acquired:
        break;
    case os::InstanceLock::Outcome::HeldElsewhere:
        WriteLog(QStringLiteral("同名登陆器已在运行: ") + title);
        return 0;
    case os::InstanceLock::Outcome::Failed:
        WriteLog(QStringLiteral("实例锁不可用 ") + instance.errorString());
        app::showStartupError(QStringLiteral("启动登陆器失败，无法创建实例锁。") +
                              instance.errorString());
        return 1;
    }
    // True means that this process is to end here, before the crash reporter and the windows are
    // set up.
    if (app::relocateFromSystemDrive(launcherPath))
        return 0;
    const QString crashReport = app::crashReportPath(logPath);
    // The last run's report is collected before the reporter is installed, because both use the
    // same path.
    const QString lastCrash = app::takeCrashReport(crashReport);
    os::installCrashReporter(crashReport, logPath);
    if (!lastCrash.isEmpty())
        app::showStartupNotice(QStringLiteral("登陆器上次异常退出，错误报告已保存在：\r\n") +
                               lastCrash +
                               QStringLiteral("\r\n如需帮助，请将它和运行日志一起发给客服。"));
    // A non-zero code is only shown to the player; the launcher starts all the same.
    if (const int code = os::raisePrimaryDisplayTo32Bits(); code != 0)
        app::showStartupNotice(
            QStringLiteral("由于您的显示器颜色位数被非法篡改,且尝试修正失败,游戏无法开启\r\n"
                           "请您手动修改颜色位数为32位真彩色!\r\n错误原因:") +
            QString::number(code));

    // Settings outlive a reboot in the configuration folder, the offline
    // server list in the cache folder (both the local application data
    // folder on Windows).
    const auto userFolder = [](QStandardPaths::StandardLocation location) {
        return QDir::toNativeSeparators(QStandardPaths::writableLocation(location) +
                                        QStringLiteral("/game-launcher/"));
    };
    app::LauncherController controller(
        settings, {launcherPath, title, userFolder(QStandardPaths::GenericConfigLocation),
                   os::desktopFolder(), QString(), userFolder(QStandardPaths::GenericCacheLocation),
                   os::tempFolder()});
    // Points at an object inside the controller, so it has to be cleared before the controller is
    // destroyed on return.
    ui::setApplication(&controller.actions());
    makeLauncherFolderCurrent(QFileInfo(launcherPath).absolutePath());

    int status = 0;
    {
        // The enclosing block destroys the windows while the controller and the application
        // pointer are still valid.
        app::LauncherWindows windows(controller, launcherPath, keys);
        const QString logFolder = QFileInfo(logPath).absolutePath();
        app::offerLogFolder(&windows.mainForm(), logFolder);
        app::offerLogFolder(&windows.backdrop(), logFolder);
        // Connected before the windows are shown, so an activation request handled by the event
        // loop finds its receiver.
        QObject::connect(&instance, &app::SingleInstance::activationRequested, &controller,
                         &app::LauncherController::bringForward);
        // Closing the last window does not end the application, as main turns that off, so this
        // signal is what ends exec.
        QObject::connect(&controller, &app::LauncherController::quitRequested, &application,
                         &QCoreApplication::quit);
        windows.show();
        status = QApplication::exec();
    }
    ui::setApplication(nullptr);
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int status = runLauncher(application);
    // Comes after runLauncher has returned, so lines logged while its local objects are destroyed
    // are written before the log stops.
    runlog::RunLog::instance().stop();
    return status;
}
