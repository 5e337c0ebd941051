// The packed launcher as a player meets it: a real X display, the demo peers,
// the stand-in game client, and clicks and keystrokes through xdotool.
#include "PlayerMachine.h"
#include "os/DisplayDepth.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

// Two windows carry this caption once the launcher is up, the backdrop and the main window, so a
// lookup by it returns a list and a test that needs the main window takes the last entry.
const QString kTitle = QStringLiteral("演示登陆器");

// GoogleTest builds a new fixture for each test, so no test sees the demo peers, files or windows
// of another. A test reaches the machine through the helpers below or through m_machine itself.
class LauncherEndToEndTest : public ::testing::Test {
protected:
    // A skip raised here keeps the test body from running, so the bodies may take a working
    // display for granted.
    void SetUp() override {
        if (!m_machine.ready())
            GTEST_SKIP() << "Xvfb could not start";
    }

    // Starts the packed launcher and waits until its start-up check ended.
    std::unique_ptr<e2e::LauncherRun> startLauncher(const QString& path) {
        auto run = m_machine.start(path);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. A launcher
        // that misses the 60 seconds is still handed back, and the test goes on with the failure
        // recorded.
        EXPECT_TRUE(run->waitForLog(QStringLiteral("StartupCheck 完成"), 60000))
            << run->log().toStdString();
        return run;
    }

    void signIn(const QString& account, const QString& password) {
        m_machine.signIn(kTitle, account, password);
    }

    // Presses Return once the box is on the screen.
    void answerMessageBox(const QString& caption) {
        // Both waits matter: a key sent before the box shows would go to another window, and one
        // sent by the caller before the box is gone could land in it.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !m_machine.windows(caption).isEmpty(); }));
        m_machine.key(QStringLiteral("Return"));
        EXPECT_TRUE(testsupport::waitUntil([&] { return m_machine.windows(caption).isEmpty(); }));
    }

    // A missing file and text that does not parse both give an empty object. Lookups in it yield
    // empty strings, 0 and false, so the caller's comparison fails instead of the test crashing.
    static QJsonObject readJson(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Outlives each LauncherRun, since those are locals of the test bodies and go before the
    // fixture does.
    e2e::PlayerMachine m_machine;
};

TEST_F(LauncherEndToEndTest, SignsInAndStartsTheGameWithTheChosenServer) {
    ASSERT_TRUE(m_machine.startDemo());
    const QString launcher = m_machine.packLauncher(QStringLiteral("player"));
    ASSERT_FALSE(launcher.isEmpty());
    m_machine.installGameClient(launcher);

    auto run = startLauncher(launcher);
    // The sign-in waits for this line, so that the server's state is known before the start button
    // is used.
    ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 服务器状态良好")))
        << run->log().toStdString();
    const QString artifacts = QStringLiteral(ARTIFACTS_DIR);
    QDir().mkpath(artifacts);
    m_machine.screenshot(artifacts + QStringLiteral("/e2e-server-tree.png"));

    signIn(QStringLiteral("demo"), QStringLiteral("demo1234"));
    // The optional is empty when the launcher still runs after 30 seconds, so it is checked before
    // it is dereferenced.
    const auto status = run->waitForExit(30000);
    ASSERT_TRUE(status.has_value()) << run->log().toStdString();
    EXPECT_EQ(*status, 0);

    const QString check =
        QFileInfo(launcher).absolutePath() + QStringLiteral("/GameClient7/launch-check.json");
    // The launcher's exit does not mean that the client has got as far as writing, so the file is
    // waited for separately.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(check); }));
    // A condition that never holds turns waitUntil into a plain pause of 300 ms. The file exists
    // from the moment it is opened, and a half-written one would read as an empty object.
    testsupport::waitUntil([] { return false; }, 300); // the client finishes writing
    const QJsonObject handedOver = readJson(check);
    const QJsonObject record = handedOver[u"launchRecord"].toObject();
    // The name, the address and the serverId below must agree on one server; a record mixed from
    // two servers fails here.
    EXPECT_EQ(record[u"ServerName"].toString(), QStringLiteral("电信二区"));
    EXPECT_EQ(record[u"ServerIP"].toString(), QStringLiteral("127.0.0.1"));
    const QJsonObject env = handedOver[u"env"].toObject();
    EXPECT_EQ(env[u"user_name"].toString(), QStringLiteral("demo"))
        << QJsonDocument(env).toJson().constData();
    EXPECT_FALSE(env[u"token"].toString().isEmpty());
    // toInt gives 0 for a string or a missing key, so this also requires the id to be a JSON
    // number.
    EXPECT_EQ(env[u"serverId"].toInt(), 102);
    // The password must stay out of the output the test follows and, checked separately below, out
    // of the log file on disk.
    EXPECT_FALSE(run->log().contains(QStringLiteral("demo1234")));

    // The run log players send to their operator.
    QFile runLog(m_machine.folder(QStringLiteral("state/game-launcher/演示登陆器.log")));
    ASSERT_TRUE(runLog.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(runLog.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("开始启动游戏")));
    EXPECT_FALSE(logged.contains(QStringLiteral("demo1234")));
}

TEST_F(LauncherEndToEndTest, ShowsTheOperatorsPageInTheCentrePanel) {
    if (!e2e::PlayerMachine::servesTheSkinsPage())
        GTEST_SKIP()
            << "the demo skin's page is on the demo's own port: needs a network of its own";
    ASSERT_TRUE(m_machine.startDemo());
    const QString launcher = m_machine.packLauncher(QStringLiteral("player"));
    ASSERT_FALSE(launcher.isEmpty());

    auto run = startLauncher(launcher);
    // The log tells only that the page was loaded; the panel check that follows looks at what the
    // window shows.
    ASSERT_TRUE(run->waitForLog(QStringLiteral("网页载入完成 http://127.0.0.1:18102/news/")))
        << run->log().toStdString();
    const e2e::PagePanel panel = m_machine.waitForTheDemoPage(kTitle, 20000);
    const QString artifacts = QStringLiteral(ARTIFACTS_DIR);
    QDir().mkpath(artifacts);
    // Taken before the verdict, so a failing run leaves a picture too.
    m_machine.screenshot(artifacts + QStringLiteral("/e2e-news-page.png"));
    EXPECT_TRUE(panel.demoPage) << panel.description().toStdString();
}

// Nothing calls installGameClient here, so Game.exe can only come from the launcher's own
// download.
TEST_F(LauncherEndToEndTest, AFreshGameFolderFillsFromThePackageServerAndTheGameStarts) {
    ASSERT_TRUE(m_machine.startDemo());
    const QString launcher = m_machine.packLauncher(QStringLiteral("fresh"));
    ASSERT_FALSE(launcher.isEmpty());
    const QString gameFolder = QFileInfo(launcher).absolutePath() + QStringLiteral("/GameClient7");

    auto run = startLauncher(launcher);
    // The client package holds the stand-in client as the client's main program.
    const QString client = gameFolder + QStringLiteral("/Game.exe");
    // Mere existence would also be true of a file still being written. The full size of the stub
    // together with the executable bit marks a finished client.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const QFileInfo info(client);
            return info.isExecutable() &&
                   info.size() == QFileInfo(QStringLiteral(GAME_CLIENT_STUB)).size();
        },
        60000))
        << run->log().toStdString();
    ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 服务器状态良好")))
        << run->log().toStdString();

    signIn(QStringLiteral("demo"), QStringLiteral("demo1234"));
    // Comparing with an optional that holds 0 covers two failures at once: a launcher that is
    // still running gives an empty optional, and a bad end gives another number.
    EXPECT_EQ(run->waitForExit(30000), std::optional<int>(0)) << run->log().toStdString();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return QFile::exists(gameFolder + QStringLiteral("/launch-check.json")); }));
}

// Killed at random moments of its first starts (fetching the catalogue,
// downloading, unpacking), the launcher loses nothing: the next start
// completes the client, patch included, and the game starts.
TEST_F(LauncherEndToEndTest, KillsAtRandomMomentsLoseNothingAndTheNextStartCompletes) {
    ASSERT_TRUE(m_machine.startDemo());
    const QString launcher = m_machine.packLauncher(QStringLiteral("killed"));
    ASSERT_FALSE(launcher.isEmpty());
    const QString gameFolder = QFileInfo(launcher).absolutePath() + QStringLiteral("/GameClient7/");
    // The fixed seed gives the same twelve delays in every run. The work a kill interrupts still
    // varies with the machine's speed.
    QRandomGenerator random(20261216);
    for (int kill = 0; kill < 12; ++kill) {
        // Not startLauncher, which would wait for the start-up check to end and so leave nothing
        // to interrupt.
        auto run = m_machine.start(launcher);
        // The upper bound is exclusive: each start lives between 100 and 2499 ms, so the twelve
        // together take at most about 30 seconds of waiting.
        testsupport::waitUntil([] { return false; }, random.bounded(100, 2500));
        run.reset(); // SIGKILL
        // What exists is whole: the client program and the files beside it.
        const QFileInfo program(gameFolder + QStringLiteral("Game.exe"));
        // An early kill may leave no program at all, which is fine. One that exists under its
        // final name must have its full size, or the next start could take a fragment for a
        // finished client.
        if (program.exists()) {
            EXPECT_EQ(program.size(), QFileInfo(QStringLiteral(GAME_CLIENT_STUB)).size())
                << "after kill " << kill;
        }
        // Each of these may be absent, but an empty one would be the trace of a kill between
        // creating the file and filling it.
        for (const char* name : {"env.json", "mod_fgvq_version.txt", "mod_fgvq.zip.validator"}) {
            const QFileInfo file(gameFolder + QLatin1String(name));
            EXPECT_TRUE(!file.exists() || file.size() > 0) << name << " after kill " << kill;
        }
    }

    // This start is left alone. It works on whatever the twelve kills left behind, as the game
    // folder is not cleared in between.
    auto run = startLauncher(launcher);
    const QString client = gameFolder + QStringLiteral("Game.exe");
    // The size of a missing file is 0, so the first comparison covers absence as well. The other
    // two files show that the patch was applied and its version recorded, not only that the base
    // client came back.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return QFileInfo(client).size() == QFileInfo(QStringLiteral(GAME_CLIENT_STUB)).size() &&
                   QFile::exists(gameFolder + QStringLiteral("patch-notes.txt")) &&
                   QFile::exists(gameFolder + QStringLiteral("mod_fgvq_version.txt"));
        },
        60000))
        << run->log().toStdString();
    ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 服务器状态良好")))
        << run->log().toStdString();
    // An entry with this ending would be a remnant of an interrupted unpacking that the completed
    // start did not clear away.
    EXPECT_TRUE(QDir(gameFolder).entryList({QStringLiteral("*.unpacking")}).isEmpty());

    signIn(QStringLiteral("demo"), QStringLiteral("demo1234"));
    EXPECT_EQ(run->waitForExit(30000), std::optional<int>(0)) << run->log().toStdString();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return QFile::exists(gameFolder + QStringLiteral("launch-check.json")); }));
}

TEST_F(LauncherEndToEndTest, AWrongPasswordIsRefusedAndTheLauncherStays) {
    ASSERT_TRUE(m_machine.startDemo());
    const QString launcher = m_machine.packLauncher(QStringLiteral("player"));
    m_machine.installGameClient(launcher);
    auto run = startLauncher(launcher);
    ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 服务器状态良好")))
        << run->log().toStdString();

    signIn(QStringLiteral("demo"), QStringLiteral("wrong-password"));
    // The log line shows that the launcher asked for the box, the window check after it that the
    // box really reached the screen.
    ASSERT_TRUE(run->waitForLog(QStringLiteral("MessageBox 提示:"))) << run->log().toStdString();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return !m_machine.windows(QStringLiteral("提示")).isEmpty(); }));
    // An empty optional is the wanted answer here, so a passing run spends the full two seconds on
    // this line.
    EXPECT_FALSE(run->waitForExit(2000).has_value());
    // Checked after those two seconds, so a game started by mistake has had time to leave its
    // file.
    EXPECT_FALSE(QFile::exists(QFileInfo(launcher).absolutePath() +
                               QStringLiteral("/GameClient7/launch-check.json")));
    m_machine.key(QStringLiteral("Return"));
}

TEST_F(LauncherEndToEndTest, TheCachedServerListFillsTheTreeWhenTheCatalogueIsDown) {
    ASSERT_TRUE(m_machine.startDemo());
    const QString launcher = m_machine.packLauncher(QStringLiteral("player"));
    {
        // This run has to reach the catalogue, since what it stores is all the second start can
        // show. The scope ends the run before the demo peers are replaced.
        auto first = startLauncher(launcher);
        ASSERT_TRUE(first->waitForLog(QStringLiteral("Print 服务器状态良好")));
        // Closed through its own button and not killed, so the run ends in the ordinary way with
        // status 0.
        m_machine.click(m_machine.controlCentre(QStringLiteral("TuCloseButton"), kTitle));
        ASSERT_EQ(first->waitForExit(10000), std::optional<int>(0)) << first->log().toStdString();
    }
    // The old peers stop first because the new ones take their place, this time with the catalogue
    // down.
    m_machine.stopDemo();
    ASSERT_TRUE(m_machine.startDemo({QStringLiteral("--catalogue-down")}));

    auto second = startLauncher(launcher);
    EXPECT_TRUE(second->waitForLog(QStringLiteral("载入游戏列表-完成")))
        << second->log().toStdString();
    // Reaching a good server state needs a server to ask about, which with the catalogue down can
    // only come from the stored list.
    EXPECT_TRUE(second->waitForLog(QStringLiteral("Print 服务器状态良好")))
        << second->log().toStdString();
}

TEST_F(LauncherEndToEndTest, ASecondLauncherOfTheSameTitleBringsTheFirstForwardAndEnds) {
    ASSERT_TRUE(m_machine.startDemo());
    const QString launcher = m_machine.packLauncher(QStringLiteral("player"));
    auto first = startLauncher(launcher);
    // The backdrop and the main window.
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_machine.windows(kTitle).size() == 2; }));

    // Not startLauncher: this one is expected to end early, so no finished start-up check is
    // waited for.
    auto second = m_machine.start(launcher);
    EXPECT_EQ(second->waitForExit(15000), std::optional<int>(0)) << second->log().toStdString();
    // Looked for in the log of the first launcher, which shows that the request crossed from one
    // process to the other.
    EXPECT_TRUE(first->waitForLog(QStringLiteral("ActivatePreviousInstance"), 5000));
    EXPECT_EQ(m_machine.windows(kTitle).size(), 2);

    // Another title is another launcher.
    QFile config(m_machine.folder(QStringLiteral("demo-config.json")));
    ASSERT_TRUE(config.open(QIODevice::ReadWrite));
    QJsonObject other = QJsonDocument::fromJson(config.readAll()).object();
    other[QStringLiteral("sTitle")] = QStringLiteral("另一个登陆器");
    // The file is emptied before the write; otherwise the tail of a longer old text would follow
    // the new JSON and spoil it.
    config.resize(0);
    config.write(QJsonDocument(other).toJson());
    // Closing flushes the new title to disk, which must happen before packLauncher runs on the
    // next line. The launcher packed earlier keeps the old title.
    config.close();
    auto beside = startLauncher(m_machine.packLauncher(QStringLiteral("other")));
    EXPECT_TRUE(beside->running());
    // Its backdrop carries its title (the main window's caption comes from the skin).
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return m_machine.windows(QStringLiteral("另一个登陆器")).size() == 1; }));
}

TEST_F(LauncherEndToEndTest, AnUnpackedLauncherSaysItIsDamagedAndEnds) {
    // The launcher as built, never passed through packLauncher, so it carries no configuration. No
    // demo peers are started, as it is to end before it needs any.
    auto run = m_machine.start(QStringLiteral(LAUNCHER));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return !m_machine.windows(QStringLiteral("提示")).isEmpty(); }, 20000))
        << run->log().toStdString();
    EXPECT_TRUE(
        run->waitForLog(QStringLiteral("启动登陆器失败，登陆器已损坏。Code(CONFIG)"), 5000));
    // The box may take the keyboard a moment after it shows: press until it ends.
    std::optional<int> status;
    // At most five presses with two seconds each. The loop stops at the first exit status, and if
    // none comes the optional stays empty and fails the comparison below.
    for (int press = 0; press < 5 && !status; ++press) {
        m_machine.key(QStringLiteral("Return"));
        status = run->waitForExit(2000);
    }
    EXPECT_EQ(status, std::optional<int>(1));
}

TEST_F(LauncherEndToEndTest, ClosingWhileTheCatalogueHoldsItsAnswerEndsAtOnce) {
    ASSERT_TRUE(m_machine.startDemo({QStringLiteral("--hold-catalogue")}));
    const QString launcher = m_machine.packLauncher(QStringLiteral("player"));
    // Not startLauncher, because the start-up check is not to be waited for while the catalogue
    // withholds its answer.
    auto run = m_machine.start(launcher);
    // From this line on the request is under way, so the click below falls into the time of the
    // open request.
    ASSERT_TRUE(run->waitForLog(QStringLiteral("请求 Mod 列表"), 30000))
        << run->log().toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_machine.windows(kTitle).size() == 2; }));

    m_machine.click(m_machine.controlCentre(QStringLiteral("TuCloseButton"), kTitle));
    // Five seconds is the limit for giving up the open request; a launcher that sat waiting for
    // the answer would miss it.
    EXPECT_EQ(run->waitForExit(5000), std::optional<int>(0)) << run->log().toStdString();
}

// No launcher runs here. The test calls os::DisplayBitsPerPixel in its own process and plays the
// compositing manager itself over a second X connection.
TEST_F(LauncherEndToEndTest, TranslucencyFollowsTheCompositingManager) {
    // xcb_connect with a null name reads DISPLAY, so this line points the test at the machine's
    // own X server and not at the desktop it may run under.
    qputenv("DISPLAY", m_machine.display().toUtf8());
    qunsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(os::DisplayBitsPerPixel(), 24); // a bare X server blends nothing

    // A compositing manager announces itself by owning _NET_WM_CM_S<screen>.
    int screenNumber = 0;
    xcb_connection_t* manager = nullptr;
    // A loaded machine may refuse a connection for a moment; try again briefly.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            // xcb_connect returns an object even when it fails, and that too must be released with
            // xcb_disconnect. Each new try therefore frees the one before.
            if (manager)
                xcb_disconnect(manager);
            manager = xcb_connect(nullptr, &screenNumber);
            return !xcb_connection_has_error(manager);
        },
        5000));
    // The setup lists the screens in order, and the iterator is moved on to the one xcb_connect
    // chose. With screen 0 the loop does not run and the first screen is used.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(manager));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t window = xcb_generate_id(manager);
    // A selection needs a window as its owner. This one is input-only, one pixel in size and never
    // mapped, so nothing appears on the screen.
    xcb_create_window(manager, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(screenNumber);
    // The 0 asks the server to create the atom if it is not there yet, as may be the case when no
    // compositing manager has run. For screen 0 the name is _NET_WM_CM_S0.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        manager, xcb_intern_atom(manager, 0, static_cast<uint16_t>(name.size()), name.constData()),
        nullptr);
    ASSERT_TRUE(atom);
    xcb_set_selection_owner(manager, window, atom->atom, XCB_CURRENT_TIME);
    free(atom);
    // Requests are buffered and have no effect until sent. The server handles them in order, so
    // once this reply is in, the selection has its owner.
    free(xcb_get_input_focus_reply(manager, xcb_get_input_focus(manager), nullptr)); // a round trip
    EXPECT_TRUE(testsupport::waitUntil([] { return os::DisplayBitsPerPixel() == 32; }, 5000));

    xcb_disconnect(manager); // the manager goes, and its selection with it
    EXPECT_TRUE(testsupport::waitUntil([] { return os::DisplayBitsPerPixel() == 24; }, 5000));
}

TEST_F(LauncherEndToEndTest, APlayerRegistersVerifiesTheIdentityAndPlaysWithTheNewAccount) {
    ASSERT_TRUE(m_machine.startDemo());
    const QString launcher = m_machine.packLauncher(QStringLiteral("player"));
    m_machine.installGameClient(launcher);
    auto run = startLauncher(launcher);
    ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 服务器状态良好")))
        << run->log().toStdString();

    const QString dialogTitle = QStringLiteral("注册新帐号");
    m_machine.click(m_machine.controlCentre(QStringLiteral("TuRegisterButton"), kTitle));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_machine.windows(dialogTitle).isEmpty(); }))
        << run->log().toStdString();
    // It opens over the main window, the account box ready for typing.
    const QRect main = m_machine.geometry(m_machine.windows(kTitle).last());
    const QRect dialog = m_machine.geometry(m_machine.windows(dialogTitle).last());
    EXPECT_TRUE(main.contains(dialog.center()));
    // Typed without a click first, so this fails if the dialog does not give its account box the
    // focus. The Tab keys then rely on the order account, password, password again.
    m_machine.type(QStringLiteral("newplayer"));
    m_machine.key(QStringLiteral("Tab"));
    m_machine.type(QStringLiteral("secret1"));
    m_machine.key(QStringLiteral("Tab"));
    m_machine.type(QStringLiteral("secret1"));
    const QString artifacts = QStringLiteral(ARTIFACTS_DIR);
    QDir().mkpath(artifacts);
    m_machine.screenshot(artifacts + QStringLiteral("/e2e-register-dialog.png"));
    m_machine.key(QStringLiteral("Return"));

    ASSERT_TRUE(run->waitForLog(QStringLiteral("MessageBox 提示: 注册成功。")))
        << run->log().toStdString();
    answerMessageBox(QStringLiteral("提示"));
    // The dialog goes only after its message box is answered, and it must be gone before signIn
    // clicks into the main window.
    EXPECT_TRUE(testsupport::waitUntil([&] { return m_machine.windows(dialogTitle).isEmpty(); }));

    // A new account is not verified yet: the identity dialog comes first.
    signIn(QStringLiteral("newplayer"), QStringLiteral("secret1"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !m_machine.windows(QStringLiteral("实名认证")).isEmpty();
    })) << run->log().toStdString();
    m_machine.type(QStringLiteral("Zhang San"));
    m_machine.key(QStringLiteral("Tab"));
    m_machine.type(QStringLiteral("110101199001011234"));
    m_machine.key(QStringLiteral("Return"));
    ASSERT_TRUE(run->waitForLog(QStringLiteral("MessageBox 实名认证成功: 已完成认证！")))
        << run->log().toStdString();
    answerMessageBox(QStringLiteral("实名认证成功"));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return m_machine.windows(QStringLiteral("实名认证")).isEmpty(); }));

    // Signed in again, verified now, the game starts.
    m_machine.click(m_machine.controlCentre(QStringLiteral("TuStartBtton"), kTitle));
    EXPECT_FALSE(run->log().contains(QStringLiteral("secret1")));
    ASSERT_EQ(run->waitForExit(30000), std::optional<int>(0)) << run->log().toStdString();
    const QString check =
        QFileInfo(launcher).absolutePath() + QStringLiteral("/GameClient7/launch-check.json");
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(check); }));
    testsupport::waitUntil([] { return false; }, 300); // the client finishes writing
    // A missing key on the way gives an empty value and not a crash, so any gap shows up as a
    // wrong name.
    EXPECT_EQ(readJson(check)[u"env"].toObject()[u"user_name"].toString(),
              QStringLiteral("newplayer"));
}

TEST_F(LauncherEndToEndTest, TheSettingsDialogChoosesWhatTheGameReceives) {
    ASSERT_TRUE(m_machine.startDemo());
    const QString launcher = m_machine.packLauncher(QStringLiteral("player"));
    m_machine.installGameClient(launcher);
    auto run = startLauncher(launcher);
    ASSERT_TRUE(run->waitForLog(QStringLiteral("Print 服务器状态良好")))
        << run->log().toStdString();

    const QString dialogTitle = QStringLiteral("游戏设置");
    m_machine.click(m_machine.controlCentre(QStringLiteral("TuConfigButton"), kTitle));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_machine.windows(dialogTitle).isEmpty(); }))
        << run->log().toStdString();
    // The window-mode box has the focus: the game is to run full screen.
    m_machine.key(QStringLiteral("space"));
    m_machine.key(QStringLiteral("Return"));
    ASSERT_TRUE(run->waitForLog(QStringLiteral("保存配置文件"))) << run->log().toStdString();
    // The sign-in types into the main window, so the dialog has to be off the screen first.
    EXPECT_TRUE(testsupport::waitUntil([&] { return m_machine.windows(dialogTitle).isEmpty(); }));

    signIn(QStringLiteral("demo"), QStringLiteral("demo1234"));
    ASSERT_EQ(run->waitForExit(30000), std::optional<int>(0)) << run->log().toStdString();
    const QString check =
        QFileInfo(launcher).absolutePath() + QStringLiteral("/GameClient7/launch-check.json");
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(check); }));
    testsupport::waitUntil([] { return false; }, 300); // the client finishes writing
    const QJsonObject record = readJson(check)[u"launchRecord"].toObject();
    EXPECT_TRUE(record[u"FullScreen"].toBool()) << QJsonDocument(record).toJson().constData();
    // Xvfb offers its own screen size only, so that is the one size to choose.
    EXPECT_EQ(record[u"ScreenWidth"].toInt(), 1280);
    EXPECT_EQ(record[u"ScreenHeight"].toInt(), 1024);

    // The next start loads the server configuration again; the player's
    // choice still wins over its defaults.
    QFile::remove(check);
    auto next = startLauncher(launcher);
    ASSERT_TRUE(next->waitForLog(QStringLiteral("Print 服务器状态良好")))
        << next->log().toStdString();
    // The account is remembered: the password is all the player types.
    m_machine.click(m_machine.controlCentre(QStringLiteral("TuPWEdit"), kTitle));
    m_machine.type(QStringLiteral("demo1234"));
    m_machine.click(m_machine.controlCentre(QStringLiteral("TuStartBtton"), kTitle));
    ASSERT_EQ(next->waitForExit(30000), std::optional<int>(0)) << next->log().toStdString();
    // The file of the first game was removed above, so one that appears now was written by the
    // second start.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(check); }));
    testsupport::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(readJson(check)[u"launchRecord"][u"FullScreen"].toBool());
}

} // namespace
