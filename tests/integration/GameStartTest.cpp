/*
 * Drives a press of the start button through to a running client process, or to the message that
 * stops it. The fixture holds the state that GameStart works on and describes a signed-in player
 * with a chosen server, so tests change only what they are about. In place of the game a stub
 * program is installed, which writes what it was handed to launch-check.json, and the tests read
 * that file back. Sign-in and launcher end are replaceable callbacks; several tests press the
 * button again from inside them to check that a start under way is not entered twice.
 */
#include "launch/GameStart.h"

#include "net/HttpClient.h"
#include "peers/FakeAccountPlatform.h"
#include "platform/SignIn.h"
#include "support/RecordingPrinter.h"
#include "support/RecordingPrompts.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using launch::GameStart;
using platform::SignInOutcome;

namespace {

// Both boxes start out empty. GameStart holds a pointer to this object, so a test changes what the
// player typed by setting the fields, even after the fixture is built.
struct Inputs : launch::IAccountInputs {
    QString accountText() const override { return account; }
    QString passwordText() const override { return password; }
    QString account;
    QString password;
};

class GameStartTest : public ::testing::Test {
protected:
    // The callbacks handed over look up m_onSignIn, m_runningClients and m_onEnd when they are
    // called, so a test can replace these members at any time without rebuilding m_start.
    GameStartTest()
        : m_local(m_dir.path() + QDir::separator(), QStringLiteral("start"), m_keys),
          m_start(
              {m_settings, m_keys, m_signIn, m_local, m_chosen, m_info, m_exe, m_prompts,
               m_printer},
              [this](const QString& a, const QString& p) { return m_onSignIn(a, p); },
              [this] { return m_runningClients; }, [this] { m_onEnd(); }) {
        m_gameFolder = m_dir.filePath(QStringLiteral("game client")) +
                       QDir::separator(); // a blank in the path
        QDir().mkpath(m_gameFolder);
        m_start.setGame(m_gameFolder, QStringLiteral("vq"));
        m_start.setAccountInputs(&m_inputs);
        m_onEnd = [this] { ++m_ended; };
        // By default a sign-in is only noted, as "account/password", and gets no reply, so no game
        // starts from it.
        m_onSignIn = [this](const QString& a, const QString& p) {
            m_signInCalls.append(a + QLatin1Char('/') + p);
            return SignInOutcome::NoReply;
        };

        // The quote and the backslash would break the parameter file if they were not escaped when
        // it is written.
        m_signIn.Account = QStringLiteral("玩家\"一\\");
        m_signIn.UserId = QStringLiteral("u-100");
        m_signIn.OriginalUserId = QStringLiteral("o-100");
        m_signIn.ExtUid = QStringLiteral("u-100");
        m_signIn.Token = QStringLiteral("tok-secret");
        m_signIn.ExtToken = QStringLiteral("tok-secret");
        m_signIn.SmallId = QStringLiteral("s1");
        m_signIn.SmallUserName = QStringLiteral("小号");
        m_local.SelectedServerId = 12;
        m_local.FullScreen = true;
        m_local.ScreenWidth = 800;
        m_local.ScreenHeight = 600;
        // Longer than the launch record has room for, so that the cut can be checked.
        m_chosen.name = QString(40, QChar(u'区'));
        m_chosen.address = QStringLiteral("127.0.0.1");
        m_chosen.key = "S2V5VGV4dA==";
        m_chosen.port = 7100;
        m_info.ClientType = 2;
        m_info.AssistantKind = 5;
        m_exe.nGMChannel = 7;
        m_exe.nGMNum = 3;
        m_exe.sSignKey = QStringLiteral("sign-secret");
        m_exe.sGameAddress = QStringLiteral("http://mods/");
        m_exe.sSdkAppKey = QStringLiteral("sdk-secret");
    }

    // QFile::copy does not overwrite, so a file of that name is removed first. The name must be
    // the one the current game type starts: Game.exe for "vq", hyVok3D.exe for "vq25D".
    void installClient(const QString& name) {
        const QString target = m_gameFolder + name;
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QStringLiteral(GAME_CLIENT_STUB), target));
    }

    // The client is a process of its own and writes its report after StartGame has returned, hence
    // the waiting. A report left by an earlier start in the same test would be taken at once, so
    // it has to be deleted before a second one is read.
    QJsonObject launchCheck() {
        const QString path = m_gameFolder + QStringLiteral("launch-check.json");
        EXPECT_TRUE(testsupport::waitUntil([&] { return QFile::exists(path); }));
        // The file exists as soon as the client opens it, perhaps still empty. The condition never
        // holds, so this waits out its full 200 ms.
        testsupport::waitUntil([] { return false; }, 200); // let the client finish writing
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Members are built in this order: the key ring needs the settings, m_local needs the folder
    // and the keys, and m_start comes after everything it is handed.
    const config::BuildSettings& m_settings = config::BuildSettings::compiledIn();
    const config::KeyRing m_keys{m_settings};
    QTemporaryDir m_dir;
    QString m_gameFolder;
    platform::SignInState m_signIn;
    localsettings::LocalSettings m_local;
    catalogue::ChosenServer m_chosen;
    catalogue::ServerConfiguration m_info;
    config::OperatorConfiguration m_exe;
    testsupport::RecordingPrompts m_prompts;
    testsupport::RecordingPrinter m_printer;
    Inputs m_inputs;
    std::function<SignInOutcome(const QString&, const QString&)> m_onSignIn;
    int m_runningClients = 0;
    std::function<void()> m_onEnd;
    GameStart m_start;
    int m_ended = 0;
    QStringList m_signInCalls;
};

} // namespace

TEST_F(GameStartTest, HandsEverythingOverToTheClientAndEnds) {
    installClient(QStringLiteral("Game.exe"));
    m_start.StartGame();
    EXPECT_TRUE(m_printer.lines.isEmpty())
        << m_printer.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_ended, 1);
    // A start uses the sign-in up: the next one has to sign in again.
    EXPECT_TRUE(m_signIn.UserId.isEmpty());

    const QJsonObject check = launchCheck();
    EXPECT_EQ(check[u"errors"].toArray(), QJsonArray());
    EXPECT_EQ(QDir(check[u"cwd"].toString()), QDir(m_gameFolder));
    // The program itself counts as the first argument, so the client gets exactly one more.
    ASSERT_EQ(check[u"argv"].toArray().size(), 2);
    EXPECT_EQ(check[u"argv"][1].toString().size(), 1032);

    const QJsonObject record = check[u"launchRecord"].toObject();
    // The 40 characters take two bytes each, 80 in all; the cut at 30 bytes falls between two
    // characters, so none is halved.
    EXPECT_EQ(record[u"ServerName"].toString(),
              QString(15, QChar(u'区'))); // 30 bytes in the code page
    EXPECT_EQ(record[u"ServerIP"].toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(record[u"ServerKey"].toString(), QStringLiteral("S2V5VGV4dA=="));
    EXPECT_EQ(record[u"ServerPort"].toInt(), 7100);
    EXPECT_EQ(record[u"ResFolder"].toString(), QStringLiteral("\\"));
    EXPECT_TRUE(record[u"FullScreen"].toBool());
    EXPECT_TRUE(record[u"WaitVBlank"].toBool());
    EXPECT_EQ(record[u"ScreenWidth"].toInt(), 800);
    EXPECT_EQ(record[u"ClientType"].toInt(), 2);
    EXPECT_EQ(record[u"AutoClientType"].toInt(), 1);
    EXPECT_EQ(record[u"AssistantKind"].toInt(), 5);
    EXPECT_EQ(record[u"Tag"].toInt(), 0x4201);
    EXPECT_EQ(record[u"Fixed9"].toInt(), 9);

    EXPECT_EQ(check[u"envPath"].toString(), QStringLiteral("env.json"));
    const QJsonObject env = check[u"env"].toObject();
    EXPECT_EQ(env[u"channel"].toInt(), 7);
    EXPECT_EQ(env[u"gm"].toInt(), 3);
    EXPECT_EQ(env[u"serverId"].toInt(), 12);
    // No resolution text was set. The 800x600 of the screen fields goes into the launch record but
    // does not show up here.
    EXPECT_EQ(env[u"resolution"].toString(), QStringLiteral("1024x768"));
    EXPECT_EQ(env[u"user_name"].toString(), QStringLiteral("玩家\"一\\"));
    EXPECT_EQ(env[u"user_id"].toString(), QStringLiteral("u-100"));
    EXPECT_EQ(env[u"ext_uid"].toString(), QStringLiteral("u-100"));
    EXPECT_EQ(env[u"token"].toString(), QStringLiteral("tok-secret"));
    EXPECT_EQ(env[u"signkey"].toString(), QStringLiteral("sign-secret"));
    EXPECT_EQ(env[u"small_user_name"].toString(), QStringLiteral("小号"));
    EXPECT_EQ(env[u"devo_game_name"].toString(), QStringLiteral("Hello"));
    EXPECT_EQ(env[u"PCPlatform"].toString(), QStringLiteral("1"));
    EXPECT_EQ(env[u"oper_mode"].toInt(), 1);
    EXPECT_EQ(env[u"sdkAppkey"].toString(), QStringLiteral("sdk-secret"));
    // These two must be absent, not merely empty. The size check below pins the whole set, so a
    // key added to the parameters has to be counted there.
    EXPECT_FALSE(env.contains(u"sdkAppid"));
    EXPECT_FALSE(env.contains(u"sdkChannel"));
    EXPECT_EQ(env.size(), 24);
}

TEST_F(GameStartTest, TheUnityClientGetsItsProgramAndParameterFolder) {
    // Replaces the game type the fixture has set, and with it the program to start and the place
    // of the parameter file. The test does not create that subfolder, so the start has to.
    m_start.setGame(m_gameFolder, QStringLiteral("vq25D"));
    installClient(QStringLiteral("hyVok3D.exe"));
    // Once set, this takes the place of the "u-100" that ext_uid carries in the test before.
    m_signIn.Uid = QStringLiteral("verified-uid");
    // The settings write the resolution with an asterisk, the client reads it with an "x".
    m_local.g_sResolution = QStringLiteral("1600*900");
    m_start.StartGame();
    const QJsonObject check = launchCheck();
    EXPECT_EQ(check[u"envPath"].toString(),
              QStringLiteral("hyVok3D_Data/StreamingAssets/env.json"));
    EXPECT_EQ(check[u"env"][u"ext_uid"].toString(), QStringLiteral("verified-uid"));
    EXPECT_EQ(check[u"env"][u"resolution"].toString(), QStringLiteral("1600x900"));
}

TEST_F(GameStartTest, RefusesUntilEverythingIsThere) {
    installClient(QStringLiteral("Game.exe"));
    // Each case spoils a state that could start: the loop first restores everything, then
    // arrange() changes it. The limit is reached when as many clients run as are allowed: 2 of 3
    // leave room, 3 of 3 do not. A MaxClient of 0 means none, not unlimited.
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* prompt;
    } cases[] = {
        {"not signed in, no account", [this] { m_signIn.UserId.clear(); }, "用户名不能为空！"},
        {"not signed in, no password",
         [this] {
             m_signIn.UserId.clear();
             m_inputs.account = QStringLiteral("player");
         },
         "密码不能为空！"},
        {"no server chosen", [this] { m_local.SelectedServerId = 0; }, "请先选择游戏区！"},
        {"no client allowed", [this] { m_info.MaxClient = 0; }, "不可打开更多的客户端！"},
        {"client limit reached", [this] { m_runningClients = 3; }, "不可打开更多的客户端！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompts.prompts.clear();
        m_signIn.UserId = QStringLiteral("u-100");
        m_local.SelectedServerId = 12;
        m_info.MaxClient = 3;
        m_runningClients = 2;
        m_inputs = Inputs();
        c.arrange();
        m_start.StartGame();
        ASSERT_EQ(m_prompts.prompts.size(), 1);
        EXPECT_EQ(m_prompts.prompts[0].text, QString::fromUtf8(c.prompt));
        EXPECT_EQ(m_prompts.prompts[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(m_prompts.prompts[0].icon, runlog::PromptIcon::Error);
    }
    EXPECT_EQ(m_ended, 0);
    // The refusals come before anything is written, so no parameter file with the player's token
    // is left in the game folder.
    EXPECT_FALSE(QFile::exists(m_gameFolder + QStringLiteral("env.json")));

    // Account and password given: the sign-in starts, and the account is remembered.
    m_signIn.UserId.clear();
    m_inputs.account = QStringLiteral("player");
    m_inputs.password = QStringLiteral("pw");
    m_start.StartGame();
    EXPECT_EQ(m_signInCalls, QStringList{QStringLiteral("player/pw")});
    // The account is kept although this sign-in got no reply, so it does not depend on success.
    EXPECT_EQ(m_local.SavedAccount, QStringLiteral("player"));
}

TEST_F(GameStartTest, MissingOrUnstartableClientIsReportedInRed) {
    // No client is installed yet. The missing program is noticed before the sign-in is used up, so
    // the user id survives, unlike after the failed process start at the end of this test.
    m_start.StartGame();
    ASSERT_EQ(m_printer.lines.size(), 1);
    EXPECT_EQ(m_printer.lines[0].text, QStringLiteral("客户端文件“Game.exe”不存在，无法启动游戏"));
    EXPECT_EQ(m_printer.lines[0].type, runlog::MessageKind::Error);
    EXPECT_FALSE(m_signIn.UserId.isEmpty());

    // Still being downloaded: the player is told to wait, not that it failed.
    m_start.setClientDownloading([] { return true; });
    m_printer.lines.clear();
    m_start.StartGame();
    ASSERT_EQ(m_printer.lines.size(), 1);
    EXPECT_EQ(m_printer.lines[0].text,
              QStringLiteral("游戏客户端正在下载，下载完成后即可开始游戏"));
    EXPECT_EQ(m_printer.lines[0].type, runlog::MessageKind::Normal);
    EXPECT_EQ(m_ended, 0);
    // An empty function takes the question back, so the next start no longer asks about a
    // download.
    m_start.setClientDownloading({});

    // A damaged program: on Windows the system refuses it (ERROR_BAD_EXE_FORMAT),
    // elsewhere there is no Wine to run it (ENOENT).
#ifdef Q_OS_WIN
    const int refusal = 193;
#else
    const int refusal = 2;
#endif
    QFile windows(m_gameFolder + QStringLiteral("Game.exe"));
    ASSERT_TRUE(windows.open(QIODevice::WriteOnly));
    // The file exists, so the check for a missing client passes and the failure comes from
    // starting the process.
    windows.write("MZ not really");
    windows.close();
    qputenv("WINE", "/nonexistent/wine");
    m_printer.lines.clear();
    m_start.StartGame();
    // The variable belongs to the whole test process and would otherwise spoil later starts.
    qunsetenv("WINE");
    ASSERT_EQ(m_printer.lines.size(), 1);
    EXPECT_EQ(m_printer.lines[0].text, QStringLiteral("游戏启动失败.Error:%1").arg(refusal));
    EXPECT_EQ(m_ended, 0);
    EXPECT_TRUE(m_signIn.UserId.isEmpty()); // the next start asks for the sign-in again
}

TEST_F(GameStartTest, ASecondPressIsRefusedAndTheSignInCarriesTheStartOn) {
    installClient(QStringLiteral("Game.exe"));
    m_signIn.UserId.clear();
    m_inputs.account = QStringLiteral("player");
    m_inputs.password = QStringLiteral("pw");
    int pressesDuringStart = 0;
    // The inner press must return without a prompt, a message or a second sign-in; if it were let
    // through, it would call this function again without end.
    m_onSignIn = [&](const QString& a, const QString& p) {
        m_signInCalls.append(a + QLatin1Char('/') + p);
        m_start.StartGame();                       // pressed again while the sign-in request runs
        m_signIn.UserId = QStringLiteral("u-200"); // the verified reply arrives
        return SignInOutcome::ReadyToPlay;
    };
    m_onEnd = [&] {
        ++m_ended;
        ++pressesDuringStart;
        m_start.StartGame(); // pressed again before the launcher ends
    };
    // This single press runs through the sign-in, the start of the client and the end callback,
    // and is still under way during both inner presses.
    m_start.StartGame();
    EXPECT_EQ(m_signInCalls, QStringList{QStringLiteral("player/pw")});
    EXPECT_EQ(pressesDuringStart, 1);
    EXPECT_EQ(m_ended, 1);
    EXPECT_TRUE(m_prompts.prompts.isEmpty());
    // The parameters are written after the sign-in, so they carry the id that arrived during it.
    EXPECT_EQ(launchCheck()[u"env"][u"user_id"].toString(), QStringLiteral("u-200"));

    // Once the start is over, the button works again.
    m_signIn.UserId = QStringLiteral("u-300");
    // Without a server the next press stops at a prompt, which shows that the button reacts again
    // without launching a second client.
    m_local.SelectedServerId = 0;
    m_start.StartGame();
    ASSERT_EQ(m_prompts.prompts.size(), 1);
    EXPECT_EQ(m_prompts.prompts[0].text, QStringLiteral("请先选择游戏区！"));
}

TEST_F(GameStartTest, OnlyASignInReadyToPlayStartsTheGameAtOnce) {
    installClient(QStringLiteral("Game.exe"));
    m_inputs.account = QStringLiteral("player");
    m_inputs.password = QStringLiteral("pw");
    // A user id is left behind in all the cases, so it is the outcome that decides whether this
    // press goes on to the game, not whether an id is present.
    const struct {
        const char* name;
        SignInOutcome outcome;
        int ended;
    } cases[] = {
        {"no reply", SignInOutcome::NoReply, 0},
        {"signed out", SignInOutcome::SignedOut, 0},
        {"needs identity", SignInOutcome::NeedsIdentity, 0},
        {"signed in, the account's details missing", SignInOutcome::SignedIn, 0},
        {"ready to play", SignInOutcome::ReadyToPlay, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ended = 0;
        m_signIn.UserId.clear();
        m_onSignIn = [&](const QString&, const QString&) {
            m_signIn.UserId = QStringLiteral("u-300"); // whatever the reply left
            return c.outcome;
        };
        m_start.StartGame();
        EXPECT_EQ(m_ended, c.ended);
    }
    // Signed in without the details: the next press starts the game.
    m_signIn.UserId = QStringLiteral("u-300");
    m_ended = 0;
    // The id is there before the press, so no sign-in is asked for and the game starts directly.
    m_start.StartGame();
    EXPECT_EQ(m_ended, 1);
    EXPECT_TRUE(m_prompts.prompts.isEmpty());
}

TEST_F(GameStartTest, TheSignInLeadsToTheGameAndAPressDuringItChangesNothing) {
    peers::FakeAccountPlatform platform(m_settings.PlatformSignKey);
    platform.addAccount({QStringLiteral("verified"), QStringLiteral("pw1"), QString(), true});
    net::HttpClient http;
    platform::PlatformClient client(m_settings, m_signIn, m_prompts, http);
    client.setBaseUrl(platform.baseUrl());
    platform::SignIn signIn({client, m_signIn, m_exe, m_local, m_prompts},
                            {[](const QString&) {}, [] {}});
    signIn.SetLoginPasswd(true, {});
    // Connects the real sign-in code to the start, so the whole way from the account boxes to the
    // client is run, against a fake platform.
    m_onSignIn = [&](const QString& a, const QString& p) { return signIn.LoginParam(a, p); };
    installClient(QStringLiteral("Game.exe"));
    m_signIn.UserId.clear();
    m_inputs.account = QStringLiteral("verified");
    m_inputs.password = QStringLiteral("pw1");

    int pressesDuringSignIn = 0;
    QObject context;
    // The timer can fire only when an event loop runs, and the first to run after this is the one
    // inside the sign-in request. The context object ends any timer still pending before the
    // captured variables go away.
    QTimer::singleShot(0, &context, [&] { // runs while the sign-in request waits
        ++pressesDuringSignIn;
        m_start.StartGame();
    });
    m_start.StartGame();
    EXPECT_EQ(pressesDuringSignIn, 1);
    // One request for two presses: the second was dropped, not queued for later.
    EXPECT_EQ(platform.requestCount(QStringLiteral("/v1/login")), 1);
    EXPECT_EQ(m_ended, 1);
    EXPECT_TRUE(m_prompts.prompts.isEmpty());
    EXPECT_EQ(launchCheck()[u"env"][u"user_name"].toString(), QStringLiteral("verified"));
}

TEST_F(GameStartTest, AQQOrWeChatSignInCarriesTheStartOnWhenItFinishes) {
    // It finishes again while the game is being started (here while the start
    // asks whether the missing client is being fetched): nothing more happens.
    int asked = 0;
    // Only the first question triggers the inner call, so if that call were let through, asked
    // would become 2 instead of recursing without end.
    m_start.setClientDownloading([&] {
        if (++asked == 1)
            m_start.continueAfterSignIn();
        return true;
    });
    m_start.continueAfterSignIn();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_printer.texts(),
              QStringList{QStringLiteral("游戏客户端正在下载，下载完成后即可开始游戏")});

    m_start.setClientDownloading({});
    installClient(QStringLiteral("Game.exe"));
    // The refused start left the sign-in in place, so once the client is installed the same user
    // can go on.
    m_start.continueAfterSignIn();
    EXPECT_EQ(m_ended, 1);
    EXPECT_EQ(launchCheck()[u"env"][u"user_id"].toString(), QStringLiteral("u-100"));

    // Without a user id nobody is signed in, and the account boxes are not
    // taken for a password sign-in.
    m_inputs.account = QStringLiteral("player");
    m_inputs.password = QStringLiteral("pw");
    m_start.continueAfterSignIn();
    EXPECT_EQ(m_ended, 1);
    EXPECT_TRUE(m_signInCalls.isEmpty());
    EXPECT_TRUE(m_prompts.prompts.isEmpty());

    // It finishes while the identity dialog of an unverified password sign-in is open.
    ASSERT_TRUE(QFile::remove(m_gameFolder + QStringLiteral("launch-check.json")));
    // Unlike a second press, this call from within the sign-in must be let through: the other
    // sign-in has succeeded and starts the game at once.
    m_onSignIn = [this](const QString&, const QString&) {
        m_signIn.UserId = QStringLiteral("u-qq");
        m_start.continueAfterSignIn();
        return SignInOutcome::NeedsIdentity;
    };
    m_start.StartGame();
    // One more than before, not two: the NeedsIdentity that returns to the outer press afterwards
    // must not start the game again.
    EXPECT_EQ(m_ended, 2);
    EXPECT_EQ(launchCheck()[u"env"][u"user_id"].toString(), QStringLiteral("u-qq"));
}
