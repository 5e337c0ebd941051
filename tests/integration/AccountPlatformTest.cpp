/*
 * Runs password, SMS and third-party sign-in, registration and password change through the HTTP
 * client against a fake account platform. The services share one sign-in state, which the tests
 * read back together with the recorded prompts and the requests the fake received. Callbacks count
 * game starts and identity dialogs instead of performing them. Password and SMS sign-in return
 * their outcome directly, after SetLoginPasswd has chosen between the two. Third-party sign-in
 * polls for its result in the background, so those tests wait for a counter or for the poll to
 * end.
 */
#include "net/HttpClient.h"
#include "os/AnsiCodec.h"
#include "peers/FakeAccountPlatform.h"
#include "platform/AccountServices.h"
#include "platform/SignIn.h"
#include "platform/ThirdLogin.h"
#include "support/RecordingPrompts.h"
#include "support/Wait.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using peers::FakeAccountPlatform;
using testsupport::waitUntil;

namespace {

// Declaration order matters. services() is called while m_signIn, m_services and m_third are being
// initialised, so the client, state, operator configuration, local settings and prompts must be
// declared above them. In the same way m_settings precedes m_keys and m_platform, m_dir and m_keys
// precede m_local, and m_http precedes m_client.
class AccountPlatformTest : public ::testing::Test {
protected:
    AccountPlatformTest()
        : m_local(m_dir.path() + QDir::separator(), QStringLiteral("platform"), m_keys),
          m_client(m_settings, m_state, m_prompts, m_http), m_signIn(services(), actions()),
          m_services(services()), m_third(services(), actions(), [this] { ++m_gameStarts; }) {
        // Points the client at the fake before a test can send anything.
        m_client.setBaseUrl(m_platform.baseUrl());
        m_exe.sPlatform = QStringLiteral("pc");
        m_exe.sCpGameId = QStringLiteral("8");
        m_exe.sAppName = QStringLiteral("游戏");
        // A poll every 50 ms for 1500 ms leaves room for about 30 polls, and keeps the test that
        // waits for the window to run out short.
        m_third.pollIntervalMs = 50;
        m_third.pollWindowMs = 1500;
        // The last field says whether the account's identity is verified, which decides between
        // starting the game and opening the identity dialog. The phone number lets the SMS test
        // reach the first account.
        m_platform.addAccount({QStringLiteral("verified"), QStringLiteral("pw1"),
                               QStringLiteral("13800000001"), true});
        m_platform.addAccount(
            {QStringLiteral("unverified"), QStringLiteral("pw2"), QString(), false});
    }
    // Runs after each test body, so a request whose signature the fake rejected fails the test
    // even when its own checks passed.
    ~AccountPlatformTest() override { EXPECT_EQ(m_platform.rejectedSignatures(), 0); }

    platform::ServiceDependencies services() {
        // Matched by position, so the order must follow the members of ServiceDependencies.
        return {m_client, m_state, m_exe, m_local, m_prompts};
    }
    // The first callback receives an address to open, the second stands in for the identity
    // dialog. The second runs the test's hook before it returns, so the hook acts in the middle of
    // the sign-in, as a player in a modal dialog would.
    platform::SignIn::Actions actions() {
        return {[this](const QString& url) { m_opened.append(url); },
                [this] {
                    ++m_identityDialogs;
                    // Most tests set no hook, and calling an empty std::function would throw.
                    if (m_inIdentityDialog)
                        m_inIdentityDialog();
                }};
    }

    const config::BuildSettings& m_settings = config::BuildSettings::compiledIn();
    const config::KeyRing m_keys{m_settings};
    QTemporaryDir m_dir;
    localsettings::LocalSettings m_local;
    config::OperatorConfiguration m_exe;
    platform::SignInState m_state;
    testsupport::RecordingPrompts m_prompts;
    // Given the signing key from the same settings the client uses, so that both sides compute
    // matching signatures.
    FakeAccountPlatform m_platform{m_settings.PlatformSignKey};
    net::HttpClient m_http;
    platform::PlatformClient m_client;
    platform::SignIn m_signIn;
    platform::AccountServices m_services;
    platform::ThirdLogin m_third;
    int m_gameStarts = 0;
    int m_identityDialogs = 0;
    std::function<void()> m_inIdentityDialog; // what the player does in the dialog
    QStringList m_opened;
};

} // namespace

TEST_F(AccountPlatformTest, SmsSignInWithACodeFromThePlatform) {
    // With false, LoginParam takes a phone number and a code; the tests that pass true give it an
    // account and a password.
    m_signIn.SetLoginPasswd(false, {});
    // Must come before LoginParam: it makes the platform issue the code that smsCode returns. It
    // also turns kind 5 into "sms5" in the state, and the sign-in then sends that as code_type.
    ASSERT_TRUE(m_services.PhoneCodeParam(5, QStringLiteral("13800000001")));
    EXPECT_EQ(m_state.CodeType, QStringLiteral("sms5"));
    ASSERT_EQ(m_signIn.LoginParam(QStringLiteral("13800000001"),
                                  m_platform.smsCode(QStringLiteral("13800000001"))),
              platform::SignInOutcome::ReadyToPlay);
    EXPECT_EQ(m_platform.lastFields(QStringLiteral("/v1/login")).value(QStringLiteral("code_type")),
              QStringLiteral("sms5"));
    EXPECT_EQ(m_state.Account,
              QStringLiteral("verified")); // the platform's name replaces the phone number
    EXPECT_EQ(m_state.UserId, QStringLiteral("u-verified"));
}

TEST_F(AccountPlatformTest, RegistrationPasswordChangeAndIdentityBinding) {
    // A leftover from an earlier sign-in, so the check below shows that registration really
    // replaces the name.
    m_state.Account = QStringLiteral("earlier");
    ASSERT_TRUE(m_services.RegisterAccount(QStringLiteral("newbie"), QStringLiteral("p1"),
                                           QStringLiteral("张三"), QStringLiteral("110"),
                                           QStringLiteral("q"), QStringLiteral("a")));
    EXPECT_EQ(m_state.Account, QStringLiteral("newbie")); // the game receives the new account
    EXPECT_TRUE(m_state.UserId.isEmpty());                // and it signs in before playing
    EXPECT_FALSE(m_services.RegisterAccount(QStringLiteral("newbie"), QStringLiteral("p1"),
                                            QString(), QString(), QString(), QString()));
    // Prompts pile up during a test, so last() picks out the one from the call just made.
    EXPECT_EQ(m_prompts.prompts.last().text, QStringLiteral("注册失败，账号已存在"));

    // The arguments are the account, the new password twice and then the old one. The first call
    // fails on the old password alone, and the second differs from it only there.
    EXPECT_FALSE(m_services.ChangePasswdParam(QStringLiteral("newbie"), QStringLiteral("p2"),
                                              QStringLiteral("p2"), QStringLiteral("wrong")));
    EXPECT_EQ(m_prompts.prompts.last().text, QStringLiteral("原密码错误"));
    ASSERT_TRUE(m_services.ChangePasswdParam(QStringLiteral("newbie"), QStringLiteral("p2"),
                                             QStringLiteral("p2"), QStringLiteral("p1")));
    // Read from the platform's own record, so a success that was merely reported would not pass.
    EXPECT_EQ(m_platform.account(QStringLiteral("newbie"))->password, QStringLiteral("p2"));

    // Phone registration with the code and session the platform handed out.
    ASSERT_TRUE(m_services.PhoneCodeParam(1, QStringLiteral("13900000000")));
    ASSERT_TRUE(m_services.PhoneRegAccountParam(
        QStringLiteral("13900000000"), m_platform.smsCode(QStringLiteral("13900000000")),
        QStringLiteral("phoneuser"), QStringLiteral("p3"), QString(), QString()));
    EXPECT_EQ(m_platform.account(QStringLiteral("phoneuser"))->password, QStringLiteral("p3"));

    // An unverified sign-in opens the identity dialog, whose binding verifies the
    // account; the player is signed out afterwards all the same.
    bool bound = false;
    // Capturing by reference is sound here, because the hook runs inside LoginParam below, while
    // bound is still in scope.
    m_inIdentityDialog = [&] {
        bound = m_services.RealNameParam(QStringLiteral("李 四"), QStringLiteral("220"));
    };
    m_signIn.SetLoginPasswd(true, {});
    ASSERT_EQ(m_signIn.LoginParam(QStringLiteral("unverified"), QStringLiteral("pw2")),
              platform::SignInOutcome::NeedsIdentity);
    EXPECT_TRUE(bound);
    // The sign-out clears UserId and SmallId but leaves SmallUserName, which shows that the
    // sign-in had got that far.
    EXPECT_EQ(m_state.SmallUserName, QStringLiteral("unverified-1"));
    EXPECT_TRUE(m_platform.account(QStringLiteral("unverified"))->verified);
    EXPECT_TRUE(m_state.UserId.isEmpty());
    EXPECT_TRUE(m_state.SmallId.isEmpty());
}

TEST_F(AccountPlatformTest, QQSignInPollsUntilTheResultArrives) {
    m_third.LoginQueryQQandWXUrl(platform::ThirdLogin::QQ);
    const auto fields = m_platform.lastFields(QStringLiteral("/v1/get_third_login_url"));
    EXPECT_EQ(fields.value(QStringLiteral("third_login_type")), QStringLiteral("qq"));
    // value() gives an empty string for a missing field as well, so contains() is needed to show
    // that ext is sent, though empty.
    EXPECT_TRUE(fields.contains(QStringLiteral("ext")));
    EXPECT_TRUE(fields.value(QStringLiteral("ext")).isEmpty());
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_TRUE(m_opened[0].startsWith(m_platform.baseUrl()));
    ASSERT_TRUE(m_third.polling());

    // Pending: polls go on without a message.
    ASSERT_TRUE(waitUntil([&] {
        // A second request proves that a pending reply leads to another poll.
        return m_platform.requestCount(QStringLiteral("/v1/get_third_login_result")) >= 2;
    }));
    EXPECT_TRUE(m_prompts.prompts.isEmpty());
    // The state's QueryKey ties the completion to this attempt; a new click gets a new key.
    m_platform.completeThirdLogin(m_state.QueryKey, QStringLiteral("verified"));
    ASSERT_TRUE(waitUntil([&] { return m_gameStarts == 1; }));
    EXPECT_EQ(m_state.Account, QStringLiteral("verified"));
    m_third.stopPoll();
}

TEST_F(AccountPlatformTest, WeChatSignInStopsForAnUnverifiedAccountOrAfterTheWindow) {
    m_third.LoginQueryQQandWXUrl(platform::ThirdLogin::WeChat);
    EXPECT_EQ(m_platform.lastFields(QStringLiteral("/v1/get_third_login_url"))
                  .value(QStringLiteral("third_login_type")),
              QStringLiteral("weixin"));
    // Completed before the event loop has run a poll, so the result is waiting for the first one.
    m_platform.completeThirdLogin(m_state.QueryKey, QStringLiteral("unverified"));
    ASSERT_TRUE(waitUntil([&] { return m_identityDialogs == 1; }));
    // An unverified result ends the poll, opens the dialog once and clears the sign-in, as the
    // password path does.
    EXPECT_FALSE(m_third.polling());
    EXPECT_EQ(m_gameStarts, 0);
    EXPECT_TRUE(m_state.UserId.isEmpty());
    EXPECT_TRUE(m_state.SmallId.isEmpty());

    // Nobody completes this one: the poll ends by itself.
    m_third.LoginQueryQQandWXUrl(platform::ThirdLogin::WeChat);
    // The limit of 5000 ms is well beyond the 1500 ms window, so running out of time here means
    // that the poll did not stop.
    ASSERT_TRUE(waitUntil([&] { return !m_third.polling(); }, 5000));
    const int polls = m_platform.requestCount(QStringLiteral("/v1/get_third_login_result"));
    // Six poll intervals pass. An unchanged count shows that the requests have stopped, and not
    // just that polling() says so.
    testsupport::waitUntil([] { return false; }, 300);
    EXPECT_EQ(m_platform.requestCount(QStringLiteral("/v1/get_third_login_result")), polls);
}

TEST_F(AccountPlatformTest, MisbehavingPlatformGivesTheEnvelopeMessages) {
    const struct {
        FakeAccountPlatform::Misbehaviour misbehaviour;
        // Compared with the start of the prompt only, since the text after it may carry a detail,
        // as the one ending in a colon suggests.
        const char* message; // empty: none
    } cases[] = {
        {FakeAccountPlatform::Misbehaviour::ServerError, "登录失败, 原因:"},
        {FakeAccountPlatform::Misbehaviour::EmptyBody, ""},
        {FakeAccountPlatform::Misbehaviour::NotJson, "连接服务器失败."},
        {FakeAccountPlatform::Misbehaviour::MsgExists, "登录失败，账号已存在"},
        {FakeAccountPlatform::Misbehaviour::NoData, "获取令牌错误！"},
    };
    m_signIn.SetLoginPasswd(true, {});
    for (const auto& c : cases) {
        // Cleared in each round, so that the size of 1 below counts this case's prompt alone.
        m_prompts.prompts.clear();
        m_platform.misbehave(c.misbehaviour);
        // The account and password are right, so a failure can only come from the way the platform
        // answers.
        EXPECT_EQ(m_signIn.LoginParam(QStringLiteral("verified"), QStringLiteral("pw1")),
                  platform::SignInOutcome::NoReply);
        // An empty reply fails the sign-in like the others, but without a message to the player.
        if (*c.message == '\0') {
            EXPECT_TRUE(m_prompts.prompts.isEmpty());
        } else {
            ASSERT_EQ(m_prompts.prompts.size(), 1) << c.message;
            EXPECT_TRUE(m_prompts.prompts[0].text.startsWith(QString::fromUtf8(c.message)))
                << m_prompts.prompts[0].text.toStdString();
        }
    }
    EXPECT_TRUE(m_state.UserId.isEmpty());
}

TEST_F(AccountPlatformTest, ASecondClickStartsTheWaitAfresh) {
    // The first window would end at 3000 ms. The second click at about 2000 ms moves the end to
    // about 5000, and the check at about 3500 lies between the two, so it fails if the first
    // window still counts.
    m_third.pollWindowMs = 3000;
    m_third.LoginQueryQQandWXUrl(platform::ThirdLogin::QQ);
    const QString firstKey = m_state.QueryKey;
    testsupport::waitUntil([] { return false; }, 2000);
    ASSERT_TRUE(m_third.polling());
    m_third.LoginQueryQQandWXUrl(platform::ThirdLogin::QQ);
    EXPECT_NE(m_state.QueryKey, firstKey);
    // Past the first click's window, inside the second's.
    testsupport::waitUntil([] { return false; }, 1500);
    EXPECT_TRUE(m_third.polling());
    m_third.stopPoll();
}

TEST_F(AccountPlatformTest, RepliesInAChineseCharsetOrAsUnnamedJsonAreRead) {
    // GBK as a Windows player's system writes it: the test's code page is 936.
    ASSERT_EQ(os::ansiCodePage(), 936u);
    const auto gbk = [](const QString& text) { return os::toAnsi(text); };
    const auto utf8 = [](const QString& text) { return text.toUtf8(); };
    // Pairs the type a reply claims with the encoding it is really written in. The last case names
    // no charset and is sent as UTF-8, the usual encoding of JSON.
    const struct {
        const char* contentType;
        std::function<QByteArray(const QString&)> encode;
    } cases[] = {
        {"application/json; charset=GBK", gbk},
        {"text/html; charset=gb2312", gbk},
        {"application/json;charset=GB18030", gbk}, // GB18030 reads GBK text as it is
        {"application/json", utf8},
    };
    m_platform.addAccount({QStringLiteral("张三"), QStringLiteral("pw3"), QString(), true});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        m_platform.encodeReplies(c.contentType, c.encode);
        // The round before left the same account name in the state; without this reset the last
        // check could pass on the old value.
        m_state = platform::SignInState();
        m_prompts.prompts.clear();
        m_signIn.SetLoginPasswd(true, {});
        // The platform's refusal is shown as it wrote it.
        EXPECT_EQ(m_signIn.LoginParam(QStringLiteral("张三"), QStringLiteral("wrong")),
                  platform::SignInOutcome::NoReply);
        ASSERT_EQ(m_prompts.prompts.size(), 1);
        EXPECT_EQ(m_prompts.prompts[0].text, QStringLiteral("账号或密码错误"));
        // "成功" is recognised, and the account name comes through.
        EXPECT_EQ(m_signIn.LoginParam(QStringLiteral("张三"), QStringLiteral("pw3")),
                  platform::SignInOutcome::ReadyToPlay);
        EXPECT_EQ(m_state.Account, QStringLiteral("张三"));
    }
}

TEST_F(AccountPlatformTest, IsRealAsTextCountsLikeTheNumber) {
    // Both kinds of account are tried on both sign-in paths, because reading any text as verified,
    // or as unverified, would still get one of the two right.
    m_platform.sendIsRealAsText(true);
    m_signIn.SetLoginPasswd(true, {});
    EXPECT_EQ(m_signIn.LoginParam(QStringLiteral("verified"), QStringLiteral("pw1")),
              platform::SignInOutcome::ReadyToPlay);
    EXPECT_EQ(m_identityDialogs, 0);
    EXPECT_EQ(m_signIn.LoginParam(QStringLiteral("unverified"), QStringLiteral("pw2")),
              platform::SignInOutcome::NeedsIdentity);
    EXPECT_EQ(m_identityDialogs, 1);

    m_third.LoginQueryQQandWXUrl(platform::ThirdLogin::WeChat);
    m_platform.completeThirdLogin(m_state.QueryKey, QStringLiteral("verified"));
    ASSERT_TRUE(waitUntil([&] { return m_gameStarts == 1; }));
    // Still the one dialog from the password sign-in: the verified third-party result added none.
    EXPECT_EQ(m_identityDialogs, 1);
    m_third.LoginQueryQQandWXUrl(platform::ThirdLogin::QQ);
    m_platform.completeThirdLogin(m_state.QueryKey, QStringLiteral("unverified"));
    ASSERT_TRUE(waitUntil([&] { return m_identityDialogs == 2; }));
    // The unverified result opened the second dialog without starting the game again.
    EXPECT_EQ(m_gameStarts, 1);
}

TEST_F(AccountPlatformTest, AVerifiedResultEndsThePoll) {
    // The game start refuses (the client limit, say): the launcher stays, and
    // the result must not be taken again every few seconds.
    m_third.LoginQueryQQandWXUrl(platform::ThirdLogin::QQ);
    m_platform.completeThirdLogin(m_state.QueryKey, QStringLiteral("verified"));
    ASSERT_TRUE(waitUntil([&] { return m_gameStarts == 1; }));
    // Checked straight after the callback, long before the window could have ended the poll.
    EXPECT_FALSE(m_third.polling());
    const int polls = m_platform.requestCount(QStringLiteral("/v1/get_third_login_result"));
    // Ten intervals of 50 ms make 500 ms, well inside the 1500 ms window, so a poll still running
    // would show up as further requests.
    testsupport::waitUntil([] { return false; }, 10 * m_third.pollIntervalMs);
    EXPECT_EQ(m_platform.requestCount(QStringLiteral("/v1/get_third_login_result")), polls);
    EXPECT_EQ(m_gameStarts, 1);
}
