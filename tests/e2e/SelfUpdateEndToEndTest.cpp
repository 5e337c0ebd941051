// The launcher replacing itself as a player meets it: the operator publishes a
// new launcher in the catalogue, the player starts the old one.
#include "PlayerMachine.h"
#include "support/Files.h"
#include "support/Wait.h"
#include "support/ZipBuilder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using testsupport::readFileBytes;
using testsupport::waitUntil;

// Serves as the window title to search for and as the name of the run log file.
const QString kTitle = QStringLiteral("演示登陆器");
// Differs from the packed file's name, launcher, so the old and the new file can be told apart in
// one folder.
const QString kNewName = QStringLiteral("launcher-v2");

// Prepares two differing launchers on a machine made anew for each test: m_running is what the
// player starts, m_published what the operator offers. SetUp() leaves the demo stopped, and each
// test starts it again with its own publishing options.
class SelfUpdateEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_machine.ready())
            GTEST_SKIP() << "Xvfb could not start";
        // The demo must run once before packing, since it writes the configuration that goes into
        // both launchers.
        ASSERT_TRUE(m_machine.startDemo());
        m_running = m_machine.packLauncher(QStringLiteral("player"));
        // Another build of the same launcher: it carries a first-aid archive.
        const QString firstAid = m_machine.folder(QStringLiteral("first-aid.zip"));
        ASSERT_TRUE(
            testsupport::ZipBuilder().addFile("SuperKillller.exe", "first aid").writeTo(firstAid));
        m_published = m_machine.packLauncher(QStringLiteral("publisher"),
                                             {QStringLiteral("--first-aid-32"), firstAid});
        ASSERT_FALSE(m_running.isEmpty());
        ASSERT_FALSE(m_published.isEmpty());
        // With equal bytes, the later comparisons could not tell a replaced launcher from an
        // untouched one.
        ASSERT_NE(readFileBytes(m_running), readFileBytes(m_published));
        m_machine.installGameClient(m_running);
        // Stopped so that a test can restart it with other options. The restart keeps the base
        // port, so the configuration already packed stays valid.
        m_machine.stopDemo();
    }
    // The launcher a test started itself is gone by now, killed with its LauncherRun. The check
    // for a positive pid matters because kill() with 0 would signal the test's own process group.
    void TearDown() override {
        // The new launcher is no child of ours; its window names it.
        for (const QString& window : m_machine.windows(kTitle))
            if (const qint64 pid = m_machine.windowProcess(window); pid > 0)
                ::kill(static_cast<pid_t>(pid), SIGTERM);
    }

    // Read from the file because the relaunched launcher is not a child whose stderr could be
    // captured. Old and new launcher share this log, so tests look at the order and count of its
    // lines.
    QString runLog() {
        return QString::fromUtf8(
            readFileBytes(m_machine.folder(QStringLiteral("state/game-launcher/演示登陆器.log"))));
    }
    // The update puts the new file beside the old one, under the name from the catalogue.
    QString installed() const {
        return QFileInfo(m_running).absolutePath() + QLatin1Char('/') + kNewName;
    }
    // The process's nice value, from its stat line (field 19).
    static int niceValue(qint64 pid) {
        // The program name in parentheses may itself contain spaces or brackets, so splitting
        // starts after the last one. The first entry is then field 3, which puts field 19 at index
        // 16. A process that has gone gives -100, outside the real range of -20 to 19.
        const QByteArray stat = readFileBytes(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 16 ? fields[16].toInt() : -100;
    }
    QStringList tempLeftovers() const {
        // Looks in the folder that the launcher gets as TMPDIR, for scripts and partial files that
        // an update leaves behind.
        return QDir(m_machine.folder(QStringLiteral("tmp")))
            .entryList({QStringLiteral("*.sh"), QStringLiteral("*.tmp")}, QDir::Files);
    }

    e2e::PlayerMachine m_machine;
    QString m_running;
    QString m_published;
};

} // namespace

TEST_F(SelfUpdateEndToEndTest, ANewLauncherWithItsDigestReplacesTheRunningOne) {
    ASSERT_TRUE(m_machine.startDemo({QStringLiteral("--publish-launcher"), m_published,
                                     QStringLiteral("--launcher-name"), kNewName}));
    // Taken before the start, because the old file no longer exists once the update is through.
    const QFile::Permissions mode = QFileInfo(m_running).permissions();
    auto run = m_machine.start(m_running);
    ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 登陆器更新完成，请重新打开登陆器"), 60000))
        << run->log().toStdString();
    // The old launcher ends normally after handing over, and without finishing its own start-up
    // check, as the next line confirms.
    EXPECT_EQ(run->waitForExit(30000), std::optional<int>(0)) << run->log().toStdString();
    EXPECT_FALSE(run->logContains(QStringLiteral("StartupCheck 完成")));

    // The new launcher starts under its own name and finds itself current.
    ASSERT_TRUE(waitUntil(
        [&] {
            const QString log = runLog();
            // The completion line counts only if it follows the line naming the new launcher; one
            // written earlier in the shared log would prove nothing about it.
            const qsizetype started = log.indexOf(QStringLiteral("StartupCheck ") + kNewName);
            return started >= 0 && log.indexOf(QStringLiteral("StartupCheck 完成"), started) >= 0;
        },
        90000))
        << runLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_running));
    EXPECT_EQ(readFileBytes(installed()), readFileBytes(m_published));
    // The new file takes over the mode of the launcher it replaces.
    EXPECT_EQ(QFileInfo(installed()).permissions(), mode);
    // Kept until the new launcher had finished its check.
    EXPECT_FALSE(QFileInfo::exists(installed() + QStringLiteral(".previous")));
    // One download across both launchers: the new one did not fetch itself again.
    EXPECT_EQ(runLog().count(QStringLiteral("Print 开始下载登陆器...")), 1);
    EXPECT_TRUE(waitUntil([&] { return !m_machine.windows(kTitle).isEmpty(); }));
    // The swap script ran at idle priority; what it started does not.
    const qint64 pid = m_machine.windowProcess(m_machine.windows(kTitle).constFirst());
    ASSERT_GT(pid, 0);
    // The first launcher inherited the test's priority, so the test's own nice value is the one to
    // expect after the swap.
    EXPECT_EQ(niceValue(pid), niceValue(::getpid()));
    // Polled, since the clean-up runs apart from the test and may end after the window appears.
    EXPECT_TRUE(waitUntil([&] { return tempLeftovers().isEmpty(); }))
        << tempLeftovers().join(QLatin1Char(' ')).toStdString();

    const QString artifacts = QStringLiteral(ARTIFACTS_DIR);
    QDir().mkpath(artifacts);
    m_machine.screenshot(artifacts + QStringLiteral("/e2e-self-update.png"));
}

TEST_F(SelfUpdateEndToEndTest, ANewLauncherWithAnotherDigestIsRefusedAndTheOldOneGoesOn) {
    // The catalogue offers the real file but with a fixed digest that does not match its bytes.
    ASSERT_TRUE(m_machine.startDemo({QStringLiteral("--publish-launcher"), m_published,
                                     QStringLiteral("--launcher-name"), kNewName,
                                     QStringLiteral("--launcher-digest"),
                                     QStringLiteral("0123456789ABCDEF0123456789ABCDEF")}));
    const QByteArray before = readFileBytes(m_running);
    auto run = m_machine.start(m_running);
    // The old launcher finishes its own check here, whereas after a successful update it exits
    // before that point.
    ASSERT_TRUE(run->waitForLog(QStringLiteral("StartupCheck 完成"), 60000))
        << run->log().toStdString();
    // The download did begin, so the refusal comes from checking the fetched file and not from
    // skipping the update.
    EXPECT_TRUE(run->logContains(QStringLiteral("Print 开始下载登陆器...")));
    EXPECT_TRUE(run->logContains(QStringLiteral("Print 登陆器更新失败")));
    EXPECT_TRUE(run->running());
    EXPECT_EQ(readFileBytes(m_running), before);
    EXPECT_FALSE(QFileInfo::exists(installed()));
    // Checked without waiting: no swap took place, and the launcher has already finished its
    // check.
    EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(m_machine.windows(kTitle).isEmpty());

    const QString artifacts = QStringLiteral(ARTIFACTS_DIR);
    QDir().mkpath(artifacts);
    m_machine.screenshot(artifacts + QStringLiteral("/e2e-self-update-refused.png"));
}

// A keyed launcher replaces itself only with the file whose SHA-256 the
// operator signed, even when the MD5 beside it matches.
TEST_F(SelfUpdateEndToEndTest, ANewLauncherWhoseSha256IsNotTheSignedOneReplacesNothing) {
    const QString privateKey = m_machine.folder(QStringLiteral("update-key.pem"));
    const QString publicKey = e2e::makeUpdateKey(privateKey);
    ASSERT_FALSE(publicKey.isEmpty());
    // Packed into its own folder with the public key built in, and with the configuration left
    // from SetUp(), whose demo is stopped at this point.
    const QString keyed = m_machine.packLauncher(QStringLiteral("keyed"),
                                                 {QStringLiteral("--update-key"), publicKey});
    // The game folder is looked up beside the launcher, so the one installed for m_running does
    // not serve this copy.
    m_machine.installGameClient(keyed);
    // Signs with the matching private key but tampers with the launcher digest, so the failure
    // comes from the signed value and not from a wrong key.
    ASSERT_TRUE(m_machine.startDemo(
        {QStringLiteral("--publish-launcher"), m_published, QStringLiteral("--launcher-name"),
         kNewName, QStringLiteral("--sign"), privateKey, QStringLiteral("--tamper"),
         QStringLiteral("launcher-digest")}));
    const QByteArray before = readFileBytes(keyed);
    auto run = m_machine.start(keyed);
    ASSERT_TRUE(run->waitForLog(QStringLiteral("StartupCheck 完成"), 60000))
        << run->log().toStdString();
    // Asks for the message about the signature check, as a failed update alone could have another
    // cause.
    EXPECT_TRUE(run->logContains(QStringLiteral("UpdateMySelf 失败: 新登陆器未通过签名校验")))
        << run->log().toStdString();
    EXPECT_TRUE(run->logContains(QStringLiteral("Print 登陆器更新失败")));
    EXPECT_TRUE(run->running());
    EXPECT_EQ(readFileBytes(keyed), before);
    // installed() points into m_running's folder, so the path is built from the keyed launcher
    // here.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(keyed).absolutePath() + QLatin1Char('/') + kNewName));
    EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(QLatin1Char(' ')).toStdString();
}

// A new build that fails before its start-up check has finished gives way to
// the launcher it replaced, which says so in its run log and does not fetch
// the same build again in that run.
TEST_F(SelfUpdateEndToEndTest, ANewLauncherThatFailsAtStartGivesWayToThePreviousOne) {
    const QString broken = m_machine.folder(QStringLiteral("broken-launcher"));
    // A valid program that starts and ends at once with code 3, the number expected in the log
    // message below.
    ASSERT_TRUE(testsupport::writeFileBytes(broken, "#!/bin/sh\nexit 3\n"));
    // The MD5 in upper-case hex, the form in which the launcher's message names the failed build.
    const QByteArray digest =
        QCryptographicHash::hash(readFileBytes(broken), QCryptographicHash::Md5).toHex().toUpper();
    ASSERT_TRUE(m_machine.startDemo({QStringLiteral("--publish-launcher"), broken,
                                     QStringLiteral("--launcher-name"), kNewName}));
    const QByteArray before = readFileBytes(m_running);
    auto run = m_machine.start(m_running);
    ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 登陆器更新完成，请重新打开登陆器"), 60000))
        << run->log().toStdString();
    // The old launcher has already left with 0 when the new one fails, so its exit code says
    // nothing about the failure; that shows up in the run log.
    EXPECT_EQ(run->waitForExit(30000), std::optional<int>(0)) << run->log().toStdString();

    const QString restored = QStringLiteral("新登陆器 %1 启动失败 (退出码 3)，已恢复本登陆器")
                                 .arg(QString::fromLatin1(digest));
    ASSERT_TRUE(waitUntil(
        [&] {
            const QString log = runLog();
            // A completed check counts only after the message about restoring, which shows that
            // the old launcher came back and got through its start.
            const qsizetype at = log.indexOf(restored);
            return at >= 0 && log.indexOf(QStringLiteral("StartupCheck 完成"), at) >= 0;
        },
        90000))
        << runLog().toStdString();
    // The old launcher is back under its own name with the same bytes, and the lines below check
    // that no file of the swap remains beside it.
    EXPECT_EQ(readFileBytes(m_running), before);
    EXPECT_FALSE(QFileInfo::exists(installed()));
    EXPECT_FALSE(QFileInfo::exists(installed() + QStringLiteral(".previous")));
    EXPECT_FALSE(QFileInfo::exists(m_running + QStringLiteral(".failed")));
    // The catalogue still offers the broken build, so a second download here would mean the
    // launcher is caught in a loop of updating and restoring.
    EXPECT_EQ(runLog().count(QStringLiteral("Print 开始下载登陆器...")), 1);
    EXPECT_TRUE(waitUntil([&] { return !m_machine.windows(kTitle).isEmpty(); }));
}
