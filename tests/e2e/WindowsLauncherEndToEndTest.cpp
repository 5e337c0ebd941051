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
#include <QProcess>
#include <QXmlStreamReader>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using testsupport::readFileBytes;
using testsupport::waitUntil;

// Finds the launcher's windows, its run log and its settings files, so it has to match the title
// of the packed launcher.
const QString kTitle = QStringLiteral("演示登陆器");

// Runs the Windows build on a player's machine under Wine. The tests follow the launcher through
// its run log file, its windows and the files it leaves beside itself; SetUp() clears what an
// earlier case left in the shared user folders.
class LauncherUnderWineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a Windows build the test is skipped here and m_machine stays null, which
        // TearDown() has to allow for.
        const auto build = e2e::LauncherBuild::windowsBuild();
        if (!build)
            GTEST_SKIP() << "no Windows build: scripts/test --windows runs these";
        m_machine = std::make_unique<e2e::PlayerMachine>(*build);
        if (!m_machine->ready())
            GTEST_SKIP() << "Xvfb could not start";
        // Wine keeps one set of user folders per prefix: start with no run
        // log, saved account or cached server list of an earlier case.
        QFile::remove(m_machine->runLogPath(kTitle));
        // Only files named after the title and a dot are removed from these folders, so the rest
        // of the Wine prefix stays as it is.
        QStringList folders = m_machine->launcherSettingsFolders();
        folders.append(m_machine->launcherTempFolder());
        for (const QString& path : folders) {
            QDir folder(path);
            for (const QString& name :
                 folder.entryList({kTitle + QStringLiteral(".*")}, QDir::Files))
                folder.remove(name);
        }
    }
    // Runs after a skipped SetUp() too. Only a pid above 0 is signalled, because kill() takes 0
    // and negative numbers as process groups.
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
        // Read afresh on each call, so polling sees the log grow. The path depends on the title
        // alone, so a launcher that replaced another is followed in the same file.
        return QString::fromUtf8(readFileBytes(m_machine->runLogPath(kTitle)));
    }
    // Searches the whole log, so a line written before the wait began counts as well.
    bool waitForRunLog(const QString& text, int timeoutMs) const {
        return waitUntil([&] { return runLog().contains(text); }, timeoutMs);
    }

    void signIn(const QString& account, const QString& password) {
        m_machine->signIn(kTitle, account, password);
    }

    // Pictures are kept for a person to look at; no test compares them.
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
    // The first wait is the long one, as it takes in the launcher's start under Wine.
    ASSERT_TRUE(waitForRunLog(QStringLiteral("StartupCheck 完成"), 120000))
        << runLog().toStdString();
    ASSERT_TRUE(waitForRunLog(QStringLiteral("Print 服务器状态良好"), 30000))
        << runLog().toStdString();
    // The client package came from the package server: the Windows stand-in.
    // Its download runs beside the server list, so it may end a little later.
    EXPECT_TRUE(waitUntil(
        [&] { return readFileBytes(gameFolder + QStringLiteral("/Game.exe")).left(2) == "MZ"; },
        60000));
    // Taken before signing in, since the launcher exits afterwards and its window goes with it.
    screenshot(QStringLiteral("e2e-wine-server-tree.png"));

    signIn(QStringLiteral("demo"), QStringLiteral("demo1234"));
    EXPECT_EQ(run->waitForExit(60000), std::optional<int>(0)) << runLog().toStdString();
    const QString check = gameFolder + QStringLiteral("/launch-check.json");
    // The launcher's exit does not mean the client has written its file yet, so the file is waited
    // for separately.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(check); }, 30000)) << runLog().toStdString();
    // The condition is never true, so this is a plain pause of half a second and its result is of
    // no use.
    waitUntil([] { return false; }, 500); // the client finishes writing
    // Text that does not parse gives an empty object. The errors check would then still pass, and
    // the server name below is what fails.
    const QJsonObject handedOver = QJsonDocument::fromJson(readFileBytes(check)).object();
    EXPECT_TRUE(handedOver[u"errors"].toArray().isEmpty())
        << QJsonDocument(handedOver).toJson().constData();
    const QJsonObject record = handedOver[u"launchRecord"].toObject();
    EXPECT_EQ(record[u"ServerName"].toString(), QStringLiteral("电信二区"));
    EXPECT_EQ(record[u"ServerIP"].toString(), QStringLiteral("127.0.0.1"));
    const QJsonObject env = handedOver[u"env"].toObject();
    // The account typed into the window has to reach the client through its environment; of the
    // token only its presence is checked, as its value is not known here.
    EXPECT_EQ(env[u"user_name"].toString(), QStringLiteral("demo"));
    EXPECT_FALSE(env[u"token"].toString().isEmpty());
    EXPECT_TRUE(runLog().contains(QStringLiteral("开始启动游戏"))) << runLog().toStdString();
    // The password was typed a moment ago and must not turn up in the log.
    EXPECT_FALSE(runLog().contains(QStringLiteral("demo1234")));
}

TEST_F(LauncherUnderWineTest, ShowsTheOperatorsPageInTheCentrePanel) {
    // Asked before anything is started, so a skipped run costs nothing.
    if (!e2e::PlayerMachine::servesTheSkinsPage())
        GTEST_SKIP()
            << "the demo skin's page is on the demo's own port: needs a network of its own";
    ASSERT_TRUE(m_machine->startDemo());
    const QString launcher = m_machine->packLauncher(QStringLiteral("player"));
    ASSERT_FALSE(launcher.isEmpty());

    auto run = m_machine->start(launcher);
    ASSERT_TRUE(waitForRunLog(QStringLiteral("网页载入完成 http://127.0.0.1:18102/news/"), 120000))
        << runLog().toStdString();
    // The log line only says that the page was loaded; this looks for it in the launcher's window.
    const e2e::PagePanel panel = m_machine->waitForTheDemoPage(kTitle, 20000);
    // Taken before the checks, so there is a picture to look at when they fail.
    screenshot(QStringLiteral("e2e-wine-news-page.png"));
    EXPECT_TRUE(panel.demoPage) << panel.description().toStdString();
    EXPECT_FALSE(runLog().contains(QStringLiteral("网页载入失败"))) << runLog().toStdString();
}

// Reads the built launcher as a file and starts neither the demo nor the launcher. SetUp() has
// already skipped the test if there is no Windows build, so the optional holds a value here.
TEST_F(LauncherUnderWineTest, IsOneFileThatNamesItselfInItsVersionResource) {
    const QString launcher = e2e::LauncherBuild::windowsBuild()->launcher;
    const QByteArray image = readFileBytes(launcher);
    ASSERT_EQ(image.left(2), "MZ");
    // No Qt or other library of ours beside it: only system DLLs are imported.
    EXPECT_FALSE(image.contains("Qt6Core.dll"));
    // A PE image keeps the names of imported DLLs as plain text, so searching its bytes finds
    // them.
    EXPECT_FALSE(image.contains("libstdc++-6.dll"));
    EXPECT_FALSE(image.contains("libwinpthread-1.dll"));
    const os::FileVersionInfo version = os::readFileVersionInfo(launcher);
    EXPECT_EQ(version.FileDescription, QStringLiteral("游戏登陆器"));
    EXPECT_EQ(version.FileVersion, QStringLiteral("1.0.0.0"));
}

TEST_F(LauncherUnderWineTest, CarriesAnApplicationManifest) {
    const QString launcher = e2e::LauncherBuild::windowsBuild()->launcher;
    // As an operator checks it: launcher-tool version-info.
    QProcess tool;
    // The tool runs as a process of its own and prints JSON, from which the manifest's text is
    // taken.
    tool.start(QStringLiteral(LAUNCHER_TOOL), {QStringLiteral("version-info"), launcher});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    const QString manifest =
        QJsonDocument::fromJson(tool.readAllStandardOutput()).object()[u"Manifest"].toString();
    // Stops here on an empty manifest, which would otherwise show up below as a row of unrelated
    // failures.
    ASSERT_FALSE(manifest.isEmpty());

    QString level, dpiAwareness, longPaths;
    QStringList systems;
    QXmlStreamReader xml(manifest);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The name comes without a namespace prefix, so the comparisons hold whichever prefix the
        // manifest uses. It is a view that is good only until the reader moves on, which
        // readElementText() does, so it must not be used after that call.
        const auto name = xml.name();
        if (name == u"requestedExecutionLevel")
            level = xml.attributes().value(QStringLiteral("level")).toString();
        else if (name == u"supportedOS")
            systems << xml.attributes().value(QStringLiteral("Id")).toString();
        else if (name == u"dpiAwareness")
            dpiAwareness = xml.readElementText();
        else if (name == u"longPathAware")
            longPaths = xml.readElementText();
    }
    // The loop also ends at malformed XML, so reaching the end proves nothing by itself.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(level, QStringLiteral("asInvoker"));
    // The element may hold a comma-separated list in order of preference; only the first choice is
    // fixed here.
    EXPECT_TRUE(dpiAwareness.startsWith(QStringLiteral("PerMonitorV2")))
        << dpiAwareness.toStdString();
    EXPECT_EQ(longPaths, QStringLiteral("true"));
    // Windows 7, 8, 8.1, and 10 and 11.
    EXPECT_EQ(systems, (QStringList{QStringLiteral("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"),
                                    QStringLiteral("{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"),
                                    QStringLiteral("{1f676c76-80e1-4239-95bb-83d0f6d0da78}"),
                                    QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")}));
}

// Packing comes before signing because a signature covers the bytes of the file: configuration
// added afterwards would break it.
TEST_F(LauncherUnderWineTest, PackedThenSignedWithAuthenticodeItStillSignsIn) {
    ASSERT_TRUE(m_machine->startDemo());
    const QString packed = m_machine->packLauncher(QStringLiteral("player"));
    ASSERT_FALSE(packed.isEmpty());
    // The operator's code-signing certificate: here a test one of our own.
    const QString operatorFolder = m_machine->folder(QStringLiteral("operator"));
    ASSERT_TRUE(QDir().mkpath(operatorFolder));
    const QString certificate = operatorFolder + QStringLiteral("/certificate.pem");
    const QString key = operatorFolder + QStringLiteral("/key.pem");
    QProcess openssl;
    // Makes a self-signed certificate marked for code signing. With -nodes the key is written
    // without a passphrase, so nothing waits for input.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   key, QStringLiteral("-out"), certificate, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=Launcher Test Operator"), QStringLiteral("-addext"),
                   QStringLiteral("extendedKeyUsage=codeSigning")});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().constData();

    // As the README has the operator do it.
    const QString signedLauncher =
        QFileInfo(packed).absolutePath() + QStringLiteral("/signed-launcher.exe");
    QProcess release;
    // The certificate is passed as its own CA too: being self-signed, it is the end of its own
    // chain.
    release.start(QStringLiteral(RELEASE_SCRIPT),
                  {QStringLiteral("--sign"), packed, QStringLiteral("--sign-cert"), certificate,
                   QStringLiteral("--sign-key"), key, QStringLiteral("--sign-ca"), certificate,
                   QStringLiteral("--tool"), QStringLiteral(LAUNCHER_TOOL),
                   QStringLiteral("--output"), signedLauncher});
    ASSERT_TRUE(release.waitForFinished(300000));
    ASSERT_EQ(release.exitCode(), 0) << release.readAllStandardError().constData();
    QProcess verify;
    // Checks the result with osslsigncode directly, apart from the release script's own exit code.
    verify.start(QStringLiteral("osslsigncode"),
                 {QStringLiteral("verify"), QStringLiteral("-in"), signedLauncher,
                  QStringLiteral("-CAfile"), certificate});
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.exitCode(), 0) << verify.readAllStandardOutput().constData();
    // Signing adds the certificate table to the file, so the signed launcher has to be larger than
    // the packed one.
    EXPECT_GT(QFileInfo(signedLauncher).size(), QFileInfo(packed).size());

    // The launcher finds its configuration before the certificate table and signs in.
    const QString gameFolder =
        QFileInfo(signedLauncher).absolutePath() + QStringLiteral("/GameClient7");
    auto run = m_machine->start(signedLauncher);
    ASSERT_TRUE(waitForRunLog(QStringLiteral("StartupCheck 完成"), 120000))
        << runLog().toStdString();
    ASSERT_TRUE(waitForRunLog(QStringLiteral("Print 服务器状态良好"), 30000))
        << runLog().toStdString();
    // Together with the next check this wants a size of eight digits that starts with four zeros
    // but is not all zeros: 00002048 passes both, 00010000 fails here and 00000000 fails there.
    EXPECT_TRUE(runLog().contains(QStringLiteral("证书大小 0000"))) << runLog().toStdString();
    EXPECT_FALSE(runLog().contains(QStringLiteral("证书大小 00000000"))) << runLog().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return readFileBytes(gameFolder + QStringLiteral("/Game.exe")).left(2) == "MZ"; },
        60000));
    signIn(QStringLiteral("demo"), QStringLiteral("demo1234"));
    EXPECT_EQ(run->waitForExit(60000), std::optional<int>(0)) << runLog().toStdString();
    const QString check = gameFolder + QStringLiteral("/launch-check.json");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(check); }, 30000)) << runLog().toStdString();
}

// Two launchers are packed from one build: one is running, the other is published under a new
// name. The running one has to fetch the other, hand over to the script and exit, after which the
// new one starts by itself.
TEST_F(LauncherUnderWineTest, ReplacesItselfThroughTheBatchSwapScript) {
    ASSERT_TRUE(m_machine->startDemo());
    const QString running = m_machine->packLauncher(QStringLiteral("player"));
    const QString firstAid = m_machine->folder(QStringLiteral("first-aid.zip"));
    // The added first-aid archive sets the published launcher's contents apart from the running
    // one's.
    ASSERT_TRUE(
        testsupport::ZipBuilder().addFile("SuperKillller.exe", "first aid").writeTo(firstAid));
    const QString published = m_machine->packLauncher(QStringLiteral("publisher"),
                                                      {QStringLiteral("--first-aid-32"), firstAid});
    ASSERT_FALSE(running.isEmpty());
    ASSERT_FALSE(published.isEmpty());
    m_machine->installGameClient(running);
    // The demo is started again below because the launcher it is to publish had to be packed
    // first.
    m_machine->stopDemo();

    const QString newName = QStringLiteral("launcher-v2.exe");
    ASSERT_TRUE(m_machine->startDemo({QStringLiteral("--publish-launcher"), published,
                                      QStringLiteral("--launcher-name"), newName}));
    auto run = m_machine->start(running);
    ASSERT_TRUE(waitForRunLog(QStringLiteral("Print 登陆器更新完成，请重新打开登陆器"), 120000))
        << runLog().toStdString();
    // The old launcher has to end by itself; the new one is not this process's child and is
    // followed through the log and its window.
    EXPECT_EQ(run->waitForExit(30000), std::optional<int>(0)) << runLog().toStdString();

    // The batch script keeps the old file aside until the new one is in
    // place, starts the new one, and that one finds itself current.
    const QString installed = QFileInfo(running).absolutePath() + QLatin1Char('/') + newName;
    // Waits for the new launcher's own check. The search for the end line begins where launcher-v2
    // logged its start, so the same line from the old launcher earlier in the file does not count.
    ASSERT_TRUE(waitUntil(
        [&] {
            const QString log = runLog();
            const qsizetype started = log.indexOf(QStringLiteral("StartupCheck launcher-v2"));
            return started >= 0 && log.indexOf(QStringLiteral("StartupCheck 完成"), started) >= 0;
        },
        120000))
        << runLog().toStdString();
    // The new launcher has another file name, so the old file's removal and the new file's
    // contents can be checked separately.
    EXPECT_FALSE(QFileInfo::exists(running));
    EXPECT_EQ(readFileBytes(installed), readFileBytes(published));
    // The old launcher was kept until the new one had finished its check.
    EXPECT_FALSE(QFileInfo::exists(installed + QStringLiteral(".previous")));
    // The log covers both launchers, so a count of 1 means that the new one did not start another
    // download.
    EXPECT_EQ(runLog().count(QStringLiteral("Print 开始下载登陆器...")), 1);
    // Shows that the new launcher also opened its window, by which TearDown() then finds and ends
    // it.
    EXPECT_TRUE(waitUntil([&] { return !m_machine->windows(kTitle).isEmpty(); }));
    screenshot(QStringLiteral("e2e-wine-self-update.png"));
}

} // namespace
