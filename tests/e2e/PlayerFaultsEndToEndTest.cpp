// What a player meets when a server misbehaves: a failure is shown as one and
// mended at the next start, and the first-aid button starts the newest kit.
#include "PlayerMachine.h"
#include "support/Files.h"
#include "support/Wait.h"
#include "support/ZipBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

const QString kTitle = QStringLiteral("演示登陆器");

class PlayerFaultsEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_machine.ready())
            GTEST_SKIP() << "Xvfb could not start";
    }

    static QString beside(const QString& launcher, QLatin1StringView relative) {
        return QFileInfo(launcher).absolutePath() + QLatin1Char('/') + relative;
    }
    void screenshot(const QString& name) {
        const QString artifacts = QStringLiteral(ARTIFACTS_DIR);
        QDir().mkpath(artifacts);
        m_machine.screenshot(artifacts + QLatin1Char('/') + name);
    }

    void signIn(const QString& account, const QString& password) {
        m_machine.signIn(kTitle, account, password);
    }

    // The client carries the patch, and the version document that asked for it.
    static void expectPatched(const QString& launcher) {
        EXPECT_TRUE(
            QFileInfo::exists(beside(launcher, QLatin1StringView("GameClient7/patch-notes.txt"))));
        EXPECT_TRUE(QFileInfo::exists(
            beside(launcher, QLatin1StringView("GameClient7/mod_fgvq_version.txt"))));
    }

    // Starts the demo world with `options` and a launcher beside an
    // installed game client (m_launcher); null when either did not start.
    std::unique_ptr<e2e::LauncherRun> startPlayer(const QStringList& options) {
        if (!m_machine.startDemo(options))
            return nullptr;
        m_launcher = m_machine.packLauncher(QStringLiteral("player"));
        if (m_launcher.isEmpty())
            return nullptr;
        m_machine.installGameClient(m_launcher);
        return m_machine.start(m_launcher);
    }

    e2e::PlayerMachine m_machine;
    QString m_launcher;
};

} // namespace

// The patch package answers 404: the player reads which file failed, and the
// patch is fetched at the next start once the server has it.
TEST_F(PlayerFaultsEndToEndTest, AFailedPatchIsShownAsAFailureAndFetchedAtTheNextStart) {
    ASSERT_TRUE(m_machine.startDemo({QStringLiteral("--withhold-patch")}));
    const QString launcher = m_machine.packLauncher(QStringLiteral("player"));
    ASSERT_FALSE(launcher.isEmpty());
    {
        auto run = m_machine.start(launcher);
        ASSERT_TRUE(run->waitForLog(QStringLiteral("下载结束 更新失败：mod_fgvq_patch.zip"), 60000))
            << run->log().toStdString();
        EXPECT_FALSE(run->logContains(QStringLiteral("下载结束 更新完成...")));
        EXPECT_TRUE(
            QFileInfo(beside(launcher, QLatin1StringView("GameClient7/Game.exe"))).isExecutable());
        // The version document waits for the patch it asked for.
        EXPECT_FALSE(QFileInfo::exists(
            beside(launcher, QLatin1StringView("GameClient7/mod_fgvq_version.txt"))));
        screenshot(QStringLiteral("e2e-patch-failed.png"));
    }
    m_machine.stopDemo();
    ASSERT_TRUE(m_machine.startDemo());
    auto run = m_machine.start(launcher);
    ASSERT_TRUE(run->waitForLog(QStringLiteral("下载结束 更新完成..."), 60000))
        << run->log().toStdString();
    expectPatched(launcher);
}

// The version document is served cut short: the run is a failure the
// player can see, tried again, and the patch comes once the document reads.
TEST_F(PlayerFaultsEndToEndTest, AnUnreadableVersionDocumentIsAFailureAndTriedAgain) {
    auto run = startPlayer({QStringLiteral("--corrupt-version-document")});
    ASSERT_TRUE(run);
    const QString& launcher = m_launcher;
    ASSERT_TRUE(run->waitForLog(
        QStringLiteral("下载结束 更新失败：mod_fgvq_version.txt，15 秒后重试"), 60000))
        << run->log().toStdString();
    screenshot(QStringLiteral("e2e-version-document-unreadable.png"));
    EXPECT_FALSE(run->logContains(QStringLiteral("下载结束 更新完成...")));
    EXPECT_FALSE(
        QFileInfo::exists(beside(launcher, QLatin1StringView("GameClient7/mod_fgvq_version.txt"))));

    // The same launcher, still running, tries again once the document reads.
    m_machine.stopDemo();
    ASSERT_TRUE(m_machine.startDemo());
    ASSERT_TRUE(run->waitForLog(QStringLiteral("下载结束 更新完成..."), 60000))
        << run->log().toStdString();
    expectPatched(launcher);
}

// A newer kit on the server is fetched and started at the first press and
// started again at the next, not replaced by the launcher's older copy.
TEST_F(PlayerFaultsEndToEndTest, FirstAidStartsTheFetchedKitAtEveryPress) {
    const QString kit = m_machine.folder(QStringLiteral("kit.zip"));
    ASSERT_TRUE(testsupport::ZipBuilder()
                    .add({"SuperKillller.exe", "#!/bin/sh\necho started >> ../first-aid-runs.txt\n",
                          false, false, 0100755})
                    .writeTo(kit));
    const QString carried = m_machine.folder(QStringLiteral("carried.zip"));
    ASSERT_TRUE(testsupport::ZipBuilder()
                    .add({"SuperKillller.exe", "#!/bin/sh\necho carried >> ../first-aid-runs.txt\n",
                          false, false, 0100755})
                    .writeTo(carried));
    ASSERT_TRUE(m_machine.startDemo({QStringLiteral("--first-aid-kit"), kit}));
    const QString launcher = m_machine.packLauncher(
        QStringLiteral("player"),
        {QStringLiteral("--first-aid-32"), carried, QStringLiteral("--first-aid-64"), carried});
    ASSERT_FALSE(launcher.isEmpty());
    m_machine.installGameClient(launcher);
    auto run = m_machine.start(launcher);
    ASSERT_TRUE(run->waitForLog(QStringLiteral("StartupCheck 完成"), 60000))
        << run->log().toStdString();
    ASSERT_TRUE(run->waitForLog(QStringLiteral("下载结束"), 60000)) << run->log().toStdString();

    const QString runs = beside(launcher, QLatin1StringView("first-aid-runs.txt"));
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        m_machine.click(m_machine.controlCentre(QStringLiteral("Tu360Btton"), kTitle));
        ASSERT_TRUE(waitUntil(
            [&] { return testsupport::readFileBytes(runs).count("started") == press; }, 30000))
            << run->log().toStdString();
        EXPECT_TRUE(run->waitForLog(QStringLiteral("下载结束 急救工具已启动"), 30000));
        // The end of that run, so the next press starts a run of its own.
        waitUntil(
            [&] { return run->log().count(QStringLiteral("下载结束 急救工具已启动")) == press; });
    }
    EXPECT_FALSE(testsupport::readFileBytes(runs).contains("carried"));
    screenshot(QStringLiteral("e2e-first-aid.png"));
}

// The background item's server never answers: once the system files are in,
// the player signs in and plays, and the launcher ends cleanly for the game.
TEST_F(PlayerFaultsEndToEndTest, ABackgroundItemThatNeverArrivesDoesNotHoldTheGameBack) {
    auto run = startPlayer({QStringLiteral("--hold-background")});
    ASSERT_TRUE(run);
    const QString& launcher = m_launcher;
    ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 关键更新已完成,可以进入游戏了"), 60000))
        << run->log().toStdString();
    ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 正在更新：theme.txt")))
        << run->log().toStdString();
    ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 服务器状态良好")))
        << run->log().toStdString();
    EXPECT_FALSE(run->logContains(QStringLiteral("StartupCheck 完成")));

    signIn(QStringLiteral("demo"), QStringLiteral("demo1234"));
    EXPECT_EQ(run->waitForExit(30000), std::optional<int>(0)) << run->log().toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return QFileInfo::exists(
            beside(launcher, QLatin1StringView("GameClient7/launch-check.json")));
    }));
    EXPECT_FALSE(QFileInfo::exists(beside(launcher, QLatin1StringView("music/theme.txt"))));
}
