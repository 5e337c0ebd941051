// The Windows launcher as players on Windows meet it, under Wine: the packed
// launcher.exe, the Windows stand-in game client, the batch swap script.
// scripts/test --windows runs these with WINDOWS_BUILD_DIR set.
#include "PlayerMachine.h"
#include "os/VersionInfo.h"
#include "support/Files.h"
#include "support/Wait.h"
#include "support/ZipBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using testsupport::readFileBytes;
using testsupport::waitUntil;

const QString kTitle = QStringLiteral("演示登陆器");

class LauncherUnderWineTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto build = e2e::LauncherBuild::windowsBuild();
        if (!build)
            GTEST_SKIP() << "no Windows build: scripts/test --windows runs these";
        m_machine = std::make_unique<e2e::PlayerMachine>(*build);
        if (!m_machine->ready())
            GTEST_SKIP() << "Xvfb could not start";
        // Wine keeps one set of user folders per prefix: start with no run
        // log, saved account or cached server list of an earlier case.
        QFile::remove(m_machine->runLogPath(kTitle));
        QStringList folders = m_machine->launcherSettingsFolders();
        folders.append(m_machine->launcherTempFolder());
        for (const QString& path : folders) {
            QDir folder(path);
            for (const QString& name :
                 folder.entryList({kTitle + QStringLiteral(".*")}, QDir::Files))
                folder.remove(name);
        }
    }
    void TearDown() override {
        if (!m_machine)
            return;
        // A launcher that replaced itself is no child of ours; its window names it.
        for (const QString& window : m_machine->windows(kTitle))
            if (const qint64 pid = m_machine->windowProcess(window); pid > 0)
                ::kill(static_cast<pid_t>(pid), SIGTERM);
    }

    // The run log file: under Wine the launcher does not mirror it to
    // standard error.
    QString runLog() const {
        return QString::fromUtf8(readFileBytes(m_machine->runLogPath(kTitle)));
    }
    bool waitForRunLog(const QString& text, int timeoutMs) const {
        return waitUntil([&] { return runLog().contains(text); }, timeoutMs);
    }

    void signIn(const QString& account, const QString& password) {
        m_machine->signIn(kTitle, account, password);
    }

    void screenshot(const QString& name) {
        const QString artifacts = QStringLiteral(ARTIFACTS_DIR);
        QDir().mkpath(artifacts);
        m_machine->screenshot(artifacts + QLatin1Char('/') + name);
    }

    std::unique_ptr<e2e::PlayerMachine> m_machine;
};

TEST_F(LauncherUnderWineTest, SignsInAndStartsTheWindowsGameClient) {
    ASSERT_TRUE(m_machine->startDemo());
    const QString launcher = m_machine->packLauncher(QStringLiteral("player"));
    ASSERT_FALSE(launcher.isEmpty());
    const QString gameFolder = QFileInfo(launcher).absolutePath() + QStringLiteral("/GameClient7");

    auto run = m_machine->start(launcher);
    ASSERT_TRUE(waitForRunLog(QStringLiteral("StartupCheck 完成"), 120000))
        << runLog().toStdString();
    ASSERT_TRUE(waitForRunLog(QStringLiteral("Print 服务器状态良好"), 30000))
        << runLog().toStdString();
    // The client package came from the package server: the Windows stand-in.
    // Its download runs beside the server list, so it may end a little later.
    EXPECT_TRUE(waitUntil(
        [&] { return readFileBytes(gameFolder + QStringLiteral("/Game.exe")).left(2) == "MZ"; },
        60000));
    screenshot(QStringLiteral("e2e-wine-server-tree.png"));

    signIn(QStringLiteral("demo"), QStringLiteral("demo1234"));
    EXPECT_EQ(run->waitForExit(60000), std::optional<int>(0)) << runLog().toStdString();
    const QString check = gameFolder + QStringLiteral("/launch-check.json");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(check); }, 30000)) << runLog().toStdString();
    waitUntil([] { return false; }, 500); // the client finishes writing
    const QJsonObject handedOver = QJsonDocument::fromJson(readFileBytes(check)).object();
    EXPECT_TRUE(handedOver[u"errors"].toArray().isEmpty())
        << QJsonDocument(handedOver).toJson().constData();
    const QJsonObject record = handedOver[u"launchRecord"].toObject();
    EXPECT_EQ(record[u"ServerName"].toString(), QStringLiteral("电信二区"));
    EXPECT_EQ(record[u"ServerIP"].toString(), QStringLiteral("127.0.0.1"));
    const QJsonObject env = handedOver[u"env"].toObject();
    EXPECT_EQ(env[u"user_name"].toString(), QStringLiteral("demo"));
    EXPECT_FALSE(env[u"token"].toString().isEmpty());
    EXPECT_TRUE(runLog().contains(QStringLiteral("开始启动游戏"))) << runLog().toStdString();
    EXPECT_FALSE(runLog().contains(QStringLiteral("demo1234")));
}

TEST_F(LauncherUnderWineTest, IsOneFileThatNamesItselfInItsVersionResource) {
    const QString launcher = e2e::LauncherBuild::windowsBuild()->launcher;
    const QByteArray image = readFileBytes(launcher);
    ASSERT_EQ(image.left(2), "MZ");
    // No Qt or other library of ours beside it: only system DLLs are imported.
    EXPECT_FALSE(image.contains("Qt6Core.dll"));
    EXPECT_FALSE(image.contains("libstdc++-6.dll"));
    EXPECT_FALSE(image.contains("libwinpthread-1.dll"));
    const os::FileVersionInfo version = os::readFileVersionInfo(launcher);
    EXPECT_EQ(version.FileDescription, QStringLiteral("游戏登陆器"));
    EXPECT_EQ(version.FileVersion, QStringLiteral("1.0.0.0"));
}

TEST_F(LauncherUnderWineTest, ReplacesItselfThroughTheBatchSwapScript) {
    ASSERT_TRUE(m_machine->startDemo());
    const QString running = m_machine->packLauncher(QStringLiteral("player"));
    const QString firstAid = m_machine->folder(QStringLiteral("first-aid.zip"));
    ASSERT_TRUE(
        testsupport::ZipBuilder().addFile("SuperKillller.exe", "first aid").writeTo(firstAid));
    const QString published = m_machine->packLauncher(QStringLiteral("publisher"),
                                                      {QStringLiteral("--first-aid-32"), firstAid});
    ASSERT_FALSE(running.isEmpty());
    ASSERT_FALSE(published.isEmpty());
    m_machine->installGameClient(running);
    m_machine->stopDemo();

    const QString newName = QStringLiteral("launcher-v2.exe");
    ASSERT_TRUE(m_machine->startDemo({QStringLiteral("--publish-launcher"), published,
                                      QStringLiteral("--launcher-name"), newName}));
    auto run = m_machine->start(running);
    ASSERT_TRUE(waitForRunLog(QStringLiteral("Print 登陆器更新完成，请重新打开登陆器"), 120000))
        << runLog().toStdString();
    EXPECT_EQ(run->waitForExit(30000), std::optional<int>(0)) << runLog().toStdString();

    // The batch script keeps the old file aside until the new one is in
    // place, starts the new one, and that one finds itself current.
    const QString installed = QFileInfo(running).absolutePath() + QLatin1Char('/') + newName;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QString log = runLog();
            const qsizetype started = log.indexOf(QStringLiteral("StartupCheck launcher-v2"));
            return started >= 0 && log.indexOf(QStringLiteral("StartupCheck 完成"), started) >= 0;
        },
        120000))
        << runLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(running));
    EXPECT_EQ(readFileBytes(installed), readFileBytes(published));
    // The old launcher was kept until the new one had finished its check.
    EXPECT_FALSE(QFileInfo::exists(installed + QStringLiteral(".previous")));
    EXPECT_EQ(runLog().count(QStringLiteral("Print 开始下载登陆器...")), 1);
    EXPECT_TRUE(waitUntil([&] { return !m_machine->windows(kTitle).isEmpty(); }));
    screenshot(QStringLiteral("e2e-wine-self-update.png"));
}

} // namespace
