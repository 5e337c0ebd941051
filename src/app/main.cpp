#include "app/ClientApp.h"
#include "app/LauncherWindows.h"
#include "app/MessageBoxPrompts.h"
#include "app/SingleInstance.h"
#include "app/core/AppendedConfig.h"
#include "app/core/BuildSettings.h"
#include "app/core/RunLog.h"
#include "os/DesktopShortcut.h"
#include "os/StateFolder.h"
#include "os/TempFolder.h"
#include "ui/IuApplication.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

using core::WriteLog;

// The run log of one launcher title in the user's state folder.
QString runLogPath(const QString& title) {
    QString name = title;
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    if (name.trimmed().isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("launcher"));
    const QString folder = os::stateFolder(QStringLiteral("game-launcher"));
    QDir().mkpath(folder);
    return folder + name + QStringLiteral(".log");
}

void makeLauncherFolderCurrent(const QString& launcherFolder) {
    if (QDir::current() != QDir(launcherFolder) && !QDir::setCurrent(launcherFolder))
        WriteLog(QStringLiteral("无法进入登陆器目录 ") + launcherFolder);
}

int runLauncher(QApplication& application) {
    const QString launcherPath = QCoreApplication::applicationFilePath();
    WriteLog(QStringLiteral("程序启动 ") + core::logTimestamp());

    const core::BuildSettings& settings = core::BuildSettings::compiledIn();
    const core::KeyRing keys(settings);
    const auto exeInfo = core::AppendedConfig(launcherPath, keys).ReadExeInfo();
    if (!exeInfo) {
        core::RunLog::instance().attachFile(runLogPath(QStringLiteral("launcher")));
        WriteLog(QStringLiteral("读取配置失败 ") + exeInfo.error());
        app::showStartupError(QStringLiteral("启动登陆器失败，登陆器已损坏。Code(CONFIG)"));
        return 1;
    }
    const QString title = exeInfo->sTitle;
    QGuiApplication::setApplicationDisplayName(title);
    core::RunLog::instance().attachFile(runLogPath(title));

    app::SingleInstance instance(title);
    if (!instance.acquire()) {
        WriteLog(QStringLiteral("同名登陆器已在运行: ") + title);
        return 0;
    }

    app::TuClientApp controller(
        settings, {launcherPath, title, os::tempFolder(), os::desktopFolder(), QString()});
    ui::setApplication(&controller);
    makeLauncherFolderCurrent(QFileInfo(launcherPath).absolutePath());

    int status = 0;
    {
        app::LauncherWindows windows(controller, launcherPath, keys);
        QObject::connect(&instance, &app::SingleInstance::activationRequested, &controller,
                         &app::TuClientApp::bringForward);
        QObject::connect(&controller, &app::TuClientApp::quitRequested, &application,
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
    core::RunLog::instance().stop();
    return status;
}
