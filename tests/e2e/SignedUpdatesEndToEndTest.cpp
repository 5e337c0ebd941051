// Updates only the operator can publish, as a player meets them: a launcher
// packed with the operator's public key takes only what the key signed.
#include "PlayerMachine.h"
#include "support/Wait.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

// Each test gets a machine and an operator's key pair of its own. signedBy() hands the private key
// to the demo and packKeyed() the public one to the launcher, so the two agree unless a test
// leaves one out. runToTheEnd() must come before checks on the log or on the files beside the
// launcher.
class SignedUpdatesEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!newMachine())
            GTEST_SKIP() << "Xvfb could not start";
        m_privateKey = m_operator.filePath(QStringLiteral("update-key.pem"));
        m_publicKey = e2e::makeUpdateKey(m_privateKey);
        // A failed ASSERT in SetUp() keeps the test body from running, so no launcher is packed
        // with a malformed key.
        ASSERT_EQ(m_publicKey.size(), 44);
    }

    // A player's machine of its own: the game folder a launcher chose is
    // remembered for its title.
    bool newMachine() {
        // The old machine is gone before the new one is built; assigning alone would build the new
        // one while the old still existed.
        m_machine.reset();
        m_machine = std::make_unique<e2e::PlayerMachine>();
        return m_machine->ready();
    }

    // signedBy({"--serial", "5"}) gives --sign, the private key's path, --serial, 5.
    QStringList signedBy(const QStringList& more = {}) const {
        return QStringList{QStringLiteral("--sign"), m_privateKey} + more;
    }
    QString packKeyed(const QString& folder) {
        return m_machine->packLauncher(folder, {QStringLiteral("--update-key"), m_publicKey});
    }

    // Starts the launcher and waits until its start-up check and the client
    // packages' run have both ended.
    std::unique_ptr<e2e::LauncherRun> runToTheEnd(const QString& launcher) {
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value: a
        // timeout is recorded as a failure and the caller still gets its run.
        auto run = m_machine->start(launcher);
        EXPECT_TRUE(run->waitForLog(QStringLiteral("StartupCheck 完成"), 60000))
            << run->log().toStdString();
        // A file found missing tells something only after both lines; before them it could still
        // be on its way.
        EXPECT_TRUE(run->waitForLog(QStringLiteral("下载结束"), 60000)) << run->log().toStdString();
        return run;
    }

    static QString beside(const QString& launcher, QLatin1StringView relative) {
        return QFileInfo(launcher).absolutePath() + QLatin1Char('/') + relative;
    }

    // Holds the private key apart from any machine, so the key outlives newMachine(). Declared
    // before m_machine, it is also destroyed after it.
    QTemporaryDir m_operator;
    std::unique_ptr<e2e::PlayerMachine> m_machine;
    QString m_privateKey;
    QString m_publicKey;
};

// The tests look at these two paths to tell the two ways in apart: a file the updates install, and
// a program unpacked from the client package.
constexpr QLatin1StringView kSystemFile("data/DemoPatch.dat");
constexpr QLatin1StringView kClientProgram("GameClient7/Game.exe");

} // namespace

// Both runs use one machine and one launcher, because the second depends on the Serial that the
// first one left behind.
TEST_F(SignedUpdatesEndToEndTest, SignedUpdatesInstallTheGameStartsAndAnOlderSerialIsRefusedLater) {
    ASSERT_TRUE(m_machine->startDemo(signedBy({QStringLiteral("--serial"), QStringLiteral("5")})));
    const QString launcher = packKeyed(QStringLiteral("keyed"));
    ASSERT_FALSE(launcher.isEmpty());
    {
        // The inner scope ends this run before the demo is stopped and started again with the
        // older document.
        auto run = runToTheEnd(launcher);
        EXPECT_TRUE(run->logContains(QStringLiteral("updates 签名有效, Serial 5")))
            << run->log().toStdString();
        EXPECT_TRUE(QFileInfo::exists(beside(launcher, kSystemFile)));
        EXPECT_TRUE(waitUntil([&] {
            return QFileInfo::exists(beside(launcher, QLatin1StringView("music/theme.txt")));
        }));
        // Also false when the file is missing, so this covers both the unpacking and the
        // permission to run.
        EXPECT_TRUE(QFileInfo(beside(launcher, kClientProgram)).isExecutable());
        EXPECT_TRUE(
            QFileInfo::exists(beside(launcher, QLatin1StringView("GameClient7/patch-notes.txt"))));

        ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 服务器状态良好")))
            << run->log().toStdString();
        m_machine->signIn(QStringLiteral("演示登陆器"), QStringLiteral("demo"),
                          QStringLiteral("demo1234"));
        // Comparing with an optional fails for another exit code as well as for no exit code at
        // all.
        EXPECT_EQ(run->waitForExit(30000), std::optional<int>(0)) << run->log().toStdString();
        // The client is a process of its own and may write its file after the launcher has exited,
        // hence the polling.
        EXPECT_TRUE(waitUntil([&] {
            return QFileInfo::exists(
                beside(launcher, QLatin1StringView("GameClient7/launch-check.json")));
        }));
    }

    // A replayed older document, validly signed, is refused as a whole.
    m_machine->stopDemo();
    // The first run installed this file; left in place, it would make the check for its absence
    // below fail even after a refusal.
    QFile::remove(beside(launcher, kSystemFile));
    ASSERT_TRUE(m_machine->startDemo(signedBy({QStringLiteral("--serial"), QStringLiteral("4")})));
    auto run = runToTheEnd(launcher);
    EXPECT_TRUE(run->logContains(QStringLiteral("updates 拒绝: Serial 4 is below 5")))
        << run->log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(beside(launcher, kSystemFile)));
    // A refusal does not end the launcher.
    EXPECT_TRUE(run->running());
}

// Each way a document or a file can differ from what the key signed, and
// what the launcher then leaves alone.
TEST_F(SignedUpdatesEndToEndTest, WhatTheKeyDidNotSignIsNeitherInstalledNorUnpacked) {
    struct Case {
        const char* name;
        QStringList demoOptions; // besides --sign
        bool sign;
        bool keyedLauncher;
        const char* logged;
        bool systemFileInstalled;
        bool clientUnpacked;
    };
    // The two booleans at the end of a row show how far a refusal reaches. A changed text or
    // signature stops both the system file and the client, a changed served file stops only that
    // file, and an unlisted package stops only the unpacking. In the last row the launcher has no
    // key and takes both.
    const Case cases[] = {
        {"text",
         {QStringLiteral("--tamper"), QStringLiteral("text")},
         true,
         true,
         "updates 拒绝: the signature does not match the update key",
         false,
         false},
        {"signature",
         {QStringLiteral("--tamper"), QStringLiteral("signature")},
         true,
         true,
         "updates 拒绝: the signature does not match the update key",
         false,
         false},
        {"served-file",
         {QStringLiteral("--tamper"), QStringLiteral("served-file")},
         true,
         true,
         "更新未完成 DemoPatch.dat: its SHA-256 is",
         false,
         true},
        {"unlisted-package",
         {QStringLiteral("--tamper"), QStringLiteral("unlisted-package")},
         true,
         true,
         "解压拒绝 mod_fgvq.zip: the signed updates do not list it",
         true,
         false},
        {"version-document",
         {QStringLiteral("--tamper"), QStringLiteral("version-document")},
         true,
         true,
         "下载结束 更新失败：mod_fgvq_version.txt",
         true,
         true},
        {"unsigned", {}, false, true, "updates 拒绝: the updates are not signed", false, false},
        {"keyless", {}, true, false, "updates 2 项, 登陆器 -", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh machine per case, or files and a remembered Serial from the case before would
        // decide this one. The key pair stays the one from SetUp().
        ASSERT_TRUE(newMachine());
        ASSERT_TRUE(m_machine->startDemo(c.sign ? signedBy(c.demoOptions) : c.demoOptions));
        const QString folder = QStringLiteral("case-") + QLatin1String(c.name);
        const QString launcher =
            c.keyedLauncher ? packKeyed(folder) : m_machine->packLauncher(folder);
        ASSERT_FALSE(launcher.isEmpty());
        auto run = runToTheEnd(launcher);
        EXPECT_TRUE(run->logContains(QString::fromUtf8(c.logged))) << run->log().toStdString();
        // Compared with the expected value both ways, so a file wrongly installed fails as much as
        // one wrongly missing.
        EXPECT_EQ(QFileInfo::exists(beside(launcher, kSystemFile)), c.systemFileInstalled);
        EXPECT_EQ(QFileInfo::exists(beside(launcher, kClientProgram)), c.clientUnpacked);
        EXPECT_TRUE(run->running());
    }
}

// What a network attacker could replay: a validly signed document older than
// the floor packed into the launcher (on a fresh install, with no Serial
// remembered yet) and one that has expired. Neither is taken; a newer one is.
TEST_F(SignedUpdatesEndToEndTest, APackedSerialFloorAndAnExpiryKeepReplayedDocumentsOut) {
    struct Step {
        const char* name;
        QStringList demoOptions; // besides --sign
        const char* logged;
        bool systemFileInstalled;
    };
    // The order matters. With a floor of 3, Serial 2 fails on the floor, while 4 passes it and can
    // fail only on its expiry. Serial 5 comes last: taken earlier, it would have installed the
    // file whose absence the other steps check.
    const Step steps[] = {
        {"Serial 2, below the packed floor",
         {QStringLiteral("--serial"), QStringLiteral("2")},
         "updates 拒绝: Serial 2 is below 3, the lowest this launcher takes",
         false},
        {"Serial 4, expired",
         {QStringLiteral("--serial"), QStringLiteral("4"), QStringLiteral("--tamper"),
          QStringLiteral("expired")},
         "updates 拒绝: expired at",
         false},
        {"Serial 5",
         {QStringLiteral("--serial"), QStringLiteral("5")},
         "updates 签名有效, Serial 5",
         true},
    };
    QString launcher;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        m_machine->stopDemo();
        ASSERT_TRUE(m_machine->startDemo(signedBy(step.demoOptions)));
        // Packed in the first round only; later rounds start the same launcher in the same folder,
        // as a player would.
        if (launcher.isEmpty())
            launcher = m_machine->packLauncher(
                QStringLiteral("floor"), {QStringLiteral("--update-key"), m_publicKey,
                                          QStringLiteral("--update-serial"), QStringLiteral("3")});
        ASSERT_FALSE(launcher.isEmpty());
        auto run = runToTheEnd(launcher);
        EXPECT_TRUE(run->logContains(QString::fromUtf8(step.logged))) << run->log().toStdString();
        EXPECT_EQ(QFileInfo::exists(beside(launcher, kSystemFile)), step.systemFileInstalled);
        EXPECT_TRUE(run->running());
    }
}
