// What a player sees when the catalogue misbehaves: the last good server list
// stands in, a portal's page is no catalogue, and a server that is gone gives
// way to the default one.
#include "PlayerMachine.h"
#include "support/Wait.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const QString kTitle = QStringLiteral("演示登陆器");

class CatalogueFaultsEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_machine.ready())
            GTEST_SKIP() << "Xvfb could not start";
    }

    void screenshot(const QString& name) {
        const QString artifacts = QStringLiteral(ARTIFACTS_DIR);
        QDir().mkpath(artifacts);
        m_machine.screenshot(artifacts + QLatin1Char('/') + name);
    }

    QString installedLauncher() {
        const QString launcher = m_machine.packLauncher(QStringLiteral("player"));
        if (!launcher.isEmpty())
            m_machine.installGameClient(launcher);
        return launcher;
    }

    // The catalogue's line, said again once the gate's own lines covered it.
    static bool waitForRepeatedLine(e2e::LauncherRun& run, const QString& line) {
        return testsupport::waitUntil(
            [&] { return run.log().count(QStringLiteral("Print ") + line) >= 2; }, 60000);
    }

    e2e::PlayerMachine m_machine;
};

} // namespace

// The server list answers 503 once per start. Without a cached list the player
// reads a red line; with one, the tree shows it at once. Both times the list
// is asked for again and arrives.
TEST_F(CatalogueFaultsEndToEndTest, AFailedServerListFallsBackOnTheCacheAndIsAskedAgain) {
    ASSERT_TRUE(m_machine.startDemo({QStringLiteral("--fail-server-list"), QStringLiteral("1")}));
    const QString launcher = installedLauncher();
    ASSERT_FALSE(launcher.isEmpty());
    {
        auto run = m_machine.start(launcher);
        ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 获取服务器列表失败,稍后重试"), 60000))
            << run->log().toStdString();
        EXPECT_FALSE(run->logContains(QStringLiteral("服务器状态良好")));
        ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 服务器列表信息获取完毕"), 60000))
            << run->log().toStdString();
        ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 服务器状态良好")))
            << run->log().toStdString();
    }
    m_machine.stopDemo();
    ASSERT_TRUE(m_machine.startDemo({QStringLiteral("--fail-server-list"), QStringLiteral("1")}));
    auto run = m_machine.start(launcher);
    // The cached list's default server is connected while the list is asked again.
    ASSERT_TRUE(waitForRepeatedLine(
        *run, QStringLiteral("获取服务器列表失败,已显示上次的服务器列表,稍后重试")))
        << run->log().toStdString();
    EXPECT_TRUE(run->logContains(QStringLiteral("Print 服务器状态良好")));
    screenshot(QStringLiteral("e2e-server-list-cached.png"));
    ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 服务器列表信息获取完毕"), 60000))
        << run->log().toStdString();
}

// The main address fails and the first backup is a captive portal's page with
// status 200: that is no catalogue, so the second backup serves, and the
// update items and packages run as after any good catalogue.
TEST_F(CatalogueFaultsEndToEndTest, APortalPageIsNoCatalogueAndTheNextBackupServes) {
    ASSERT_TRUE(m_machine.startDemo({QStringLiteral("--captive-portal")}));
    const QString launcher = installedLauncher();
    ASSERT_FALSE(launcher.isEmpty());
    auto run = m_machine.start(launcher);
    ASSERT_TRUE(run->waitForLog(
        QStringLiteral("Print 获取1号备用服务器列表信息失败,正在尝试获取2号备用列表"), 60000))
        << run->log().toStdString();
    EXPECT_TRUE(run->logContains(QStringLiteral(" 回答不是 Mod 列表 http://")));
    ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 服务器列表信息获取完毕"), 60000))
        << run->log().toStdString();
    ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 服务器状态良好")))
        << run->log().toStdString();
    ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 关键更新已完成,可以进入游戏了"), 60000))
        << run->log().toStdString();
    EXPECT_FALSE(run->logContains(QStringLiteral("Print 无法获取服务器列表...")));
    screenshot(QStringLiteral("e2e-captive-portal.png"));
}

// The player's server was merged with another: the next start selects the
// default server, connects it and says why.
TEST_F(CatalogueFaultsEndToEndTest, AServerThatIsGoneGivesWayToTheDefaultOne) {
    ASSERT_TRUE(m_machine.startDemo());
    const QString launcher = installedLauncher();
    ASSERT_FALSE(launcher.isEmpty());
    {
        auto run = m_machine.start(launcher);
        ASSERT_TRUE(run->waitForLog(QStringLiteral("TreeMouseDown SrvID=102"), 60000))
            << run->log().toStdString();
        ASSERT_TRUE(run->waitForLog(QStringLiteral("StartupCheck 完成"), 60000))
            << run->log().toStdString();
        // Closed by the player, so the settings keep the server.
        m_machine.click(m_machine.controlCentre(QStringLiteral("TuCloseButton"), kTitle));
        ASSERT_EQ(run->waitForExit(30000), std::optional<int>(0)) << run->log().toStdString();
    }
    m_machine.stopDemo();
    ASSERT_TRUE(m_machine.startDemo({QStringLiteral("--merge-servers")}));
    auto run = m_machine.start(launcher);
    ASSERT_TRUE(
        waitForRepeatedLine(*run, QStringLiteral("上次选择的服务器已不在列表中,已选择默认服务器")))
        << run->log().toStdString();
    EXPECT_TRUE(run->logContains(QStringLiteral("TreeMouseDown SrvID=103")));
    EXPECT_TRUE(run->logContains(QStringLiteral("Print 服务器状态良好")));
    screenshot(QStringLiteral("e2e-server-merged.png"));
}
