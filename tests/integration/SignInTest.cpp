/*
 * Drives the real sign-in code against a fake HTTP server and checks the request it sends, the
 * outcome it returns and the state it leaves. A test first sets the canned reply, then calls the
 * sign-in, which posts a form through the platform client to the server. The server's handler
 * records the form and path and returns the canned reply. Prompts, opened pages and identity
 * dialogs are recorded instead of shown, so no test needs a user or a browser.
 */
#include "platform/SignIn.h"

#include "net/HttpClient.h"
#include "peers/FakeHttpServer.h"
#include "platform/ThirdLogin.h"
#include "support/RecordingPrompts.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using peers::FakeHttpServer;

namespace {

class SignInTest : public ::testing::Test {
protected:
    // Members are initialized in the order of their declarations, so m_keys and m_dir must stay
    // above m_local, and m_client above m_signIn. The two callbacks capture this and touch
    // m_opened and m_identityDialogs, which are built after m_signIn; that works because they run
    // only during a later sign-in.
    SignInTest()
        : m_local(m_dir.path() + QDir::separator(), QStringLiteral("signin"), m_keys),
          m_client(m_settings, m_state, m_prompts, m_http),
          m_signIn({m_client, m_state, m_exe, m_local, m_prompts},
                   {[this](const QString& url) { m_opened.append(url); },
                    [this] { ++m_identityDialogs; }}) {
        // QUrlQuery does not read '+' as a space, while form encoding writes spaces that way, so
        // each '+' becomes %20 before parsing. A literal plus arrives as %2B and is not affected.
        m_server.setHandler([this](const peers::ReceivedRequest& request) {
            QByteArray body = request.body();
            m_lastForm = QUrlQuery(QString::fromLatin1(body.replace('+', "%20")));
            m_lastPath = request.url().path();
            return m_reply;
        });
        // The server's address is known only at run time, so the client is pointed at it here,
        // before any test sends a request.
        m_client.setBaseUrl(m_server.baseUrl());
        m_exe.sPlatform = QStringLiteral("pc");
        m_exe.sGameId = QStringLiteral("9");
        m_local.SelectedServerId = 21;
    }

    // The data argument is pasted in as raw JSON, so it must be a complete JSON value, not a plain
    // string.
    void replyData(const char* data) {
        m_reply = {200, QByteArray(R"({"msg":"登录成功","data":)") + data + "}",
                   "application/json; charset=utf-8"};
    }

    QString formValue(const char* key) const {
        return m_lastForm.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    }
    // The ext field is Base64 around a JSON object. If it is absent or unreadable the result is an
    // empty object, so a check for an expected text fails instead of crashing.
    QJsonObject sentExt() const {
        return QJsonDocument::fromJson(QByteArray::fromBase64(formValue("ext").toLatin1()))
            .object();
    }

    const config::BuildSettings& m_settings = config::BuildSettings::compiledIn();
    const config::KeyRing m_keys{m_settings};
    QTemporaryDir m_dir;
    localsettings::LocalSettings m_local;
    config::OperatorConfiguration m_exe;
    platform::SignInState m_state;
    testsupport::RecordingPrompts m_prompts;
    FakeHttpServer m_server;
    net::HttpClient m_http;
    platform::PlatformClient m_client;
    platform::SignIn m_signIn;
    FakeHttpServer::Reply m_reply;
    QUrlQuery m_lastForm;
    QString m_lastPath;
    int m_identityDialogs = 0;
    QStringList m_opened;
};

} // namespace

using platform::SignInOutcome;

// Two names and two ids are kept apart here: Account takes the platform name from ext while
// CredentialAccount keeps what was typed, and ExtUid follows user_id while Uid follows ext.uid.
TEST_F(SignInTest, AVerifiedAccountIsReadyToPlay) {
    m_state.PasswordLogin = true;
    replyData(
        R"({"is_real":1,"user_id":"u1","original_user_id":"o1","token":"t1","login_credential":"c1",
                 "ext":{"uid":"x9","username":"平台名","small_id":"s7"}})");
    EXPECT_EQ(m_signIn.LoginParam(QStringLiteral("typed"), QStringLiteral("pw")),
              SignInOutcome::ReadyToPlay);
    EXPECT_EQ(m_lastPath, QStringLiteral("/v1/login"));
    EXPECT_EQ(formValue("username"), QStringLiteral("typed"));
    EXPECT_EQ(formValue("password"), QStringLiteral("pw"));
    EXPECT_EQ(sentExt()[u"event"].toString(), QStringLiteral("password"));
    EXPECT_EQ(sentExt()[u"server_id"].toString(), QStringLiteral("21"));
    EXPECT_FALSE(sentExt().contains(u"promote_id"));
    EXPECT_EQ(m_state.UserId, QStringLiteral("u1"));
    EXPECT_EQ(m_state.ExtUid, QStringLiteral("u1"));
    EXPECT_EQ(m_state.ExtToken, QStringLiteral("t1"));
    EXPECT_EQ(m_state.Uid, QStringLiteral("x9"));
    EXPECT_EQ(m_state.Account, QStringLiteral("平台名"));
    EXPECT_EQ(m_state.SmallId, QStringLiteral("s7"));
    EXPECT_EQ(m_state.CredentialAccount, QStringLiteral("typed"));

    // Without ext the player is signed in, and the next press starts the game.
    replyData(R"({"is_real":1,"user_id":"u2"})");
    EXPECT_EQ(m_signIn.LoginParam(QStringLiteral("typed"), QStringLiteral("pw")),
              SignInOutcome::SignedIn);
    EXPECT_EQ(m_state.UserId, QStringLiteral("u2"));
}

// PasswordLogin keeps its default here, and the same two arguments then travel as phone number and
// code: the code still goes in the password field, but the event is "phone".
TEST_F(SignInTest, SmsSignInSendsTheCodeAndItsType) {
    m_state.CodeType = QStringLiteral("5");
    replyData(R"({"is_real":1,"user_id":"u1"})");
    m_signIn.LoginParam(QStringLiteral("13800000000"), QStringLiteral("123456"));
    EXPECT_EQ(formValue("password"), QStringLiteral("123456"));
    EXPECT_EQ(formValue("code_type"), QStringLiteral("5"));
    EXPECT_EQ(sentExt()[u"event"].toString(), QStringLiteral("phone"));
}

// With a web address in real_url the player is asked first, and the page opens only after OK.
// Without real_url the identity dialog comes up and no page is opened.
TEST_F(SignInTest, AnUnverifiedAccountIsSentToVerification) {
    const struct {
        const char* name;
        const char* data;
        runlog::PromptAnswer answer;
        QStringList opened;
        int dialogs;
    } cases[] = {
        {"page, OK",
         R"({"is_real":0,"user_id":"u","real_url":"https://verify.example/x",
                         "ext":{"small_list":[{"small_id":"s1","username":"小号一"}],"username":"平台名"}})",
         runlog::PromptAnswer::Ok,
         {QStringLiteral("https://verify.example/x")},
         0},
        {"page, Cancel",
         R"({"is_real":0,"user_id":"u","real_url":"https://verify.example/x"})",
         runlog::PromptAnswer::Cancel,
         {},
         0},
        {"not a web address",
         R"({"is_real":0,"user_id":"u","real_url":"file:///etc/passwd"})",
         runlog::PromptAnswer::Ok,
         {},
         0},
        {"no page: the identity dialog",
         R"({"is_real":0,"user_id":"u"})",
         runlog::PromptAnswer::Ok,
         {},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so the recorders are emptied for each. m_state is
        // deliberately carried over, which the check after the loop depends on.
        m_opened.clear();
        m_identityDialogs = 0;
        m_prompts.prompts.clear();
        m_prompts.answer = c.answer;
        replyData(c.data);
        EXPECT_EQ(m_signIn.LoginParam(QStringLiteral("typed"), QStringLiteral("pw")),
                  SignInOutcome::NeedsIdentity);
        EXPECT_EQ(m_opened, c.opened);
        EXPECT_EQ(m_identityDialogs, c.dialogs);
        // The file: row also expects the prompt: OK is answered, yet nothing may be opened.
        if (c.dialogs == 0) {
            ASSERT_EQ(m_prompts.prompts.size(), 1);
            EXPECT_EQ(m_prompts.prompts[0].caption, QStringLiteral("实名认证提示"));
            EXPECT_EQ(m_prompts.prompts[0].buttons, runlog::PromptButtons::OkCancel);
        }
        // Signed out again, also when the dialog leaves the state alone.
        EXPECT_TRUE(m_state.UserId.isEmpty());
        EXPECT_TRUE(m_state.SmallId.isEmpty());
    }
    EXPECT_EQ(m_state.SmallUserName, QStringLiteral("小号一")); // kept from the first reply
}

TEST_F(SignInTest, AFailedSignInKeepsTheAttemptAndShowsTheMessage) {
    // Set directly because replyData would add a data member, and its absence is what makes this a
    // failed sign-in.
    m_reply = {200, R"({"msg":"密码错误"})", "application/json; charset=utf-8"};
    EXPECT_EQ(m_signIn.LoginParam(QStringLiteral("typed"), QStringLiteral("wrong")),
              SignInOutcome::NoReply);
    ASSERT_EQ(m_prompts.prompts.size(), 1);
    EXPECT_EQ(m_prompts.prompts[0].text, QStringLiteral("密码错误"));
    EXPECT_EQ(m_state.Account, QStringLiteral("typed"));
    EXPECT_EQ(m_state.Password, QStringLiteral("wrong"));
    EXPECT_TRUE(m_state.UserId.isEmpty());

    // A data text that is no object leaves the player signed out.
    EXPECT_EQ(m_signIn.LoginParamReturn(QStringLiteral("other"), QStringLiteral("[1]")),
              SignInOutcome::SignedOut);
    EXPECT_EQ(m_state.Account, QStringLiteral("other"));
    EXPECT_TRUE(m_state.UserId.isEmpty());
}

TEST_F(SignInTest, OnlyAWebAddressIsOpenedForQQOrWeChat) {
    platform::ThirdLogin third({m_client, m_state, m_exe, m_local, m_prompts},
                               {[this](const QString& url) { m_opened.append(url); }, [] {}},
                               [] {});
    for (const char* url :
         {"file:///etc/passwd", "javascript:alert(1)", "https://qq.example/login"}) {
        SCOPED_TRACE(url);
        m_opened.clear();
        // Polling started by an earlier address would make the polling check below meaningless, so
        // each round starts stopped.
        third.stopPoll();
        m_reply = {200,
                   QByteArray(R"({"msg":"成功","data":{"query_key":"k1","third_login_url":")") +
                       url + "\"}}",
                   "application/json; charset=utf-8"};
        third.LoginQueryQQandWXUrl(platform::ThirdLogin::QQ);
        // Of the three addresses only the last starts with https, so it alone must open a page and
        // start polling.
        const bool web = QByteArray(url).startsWith("https");
        EXPECT_EQ(m_opened, web ? QStringList{QString::fromLatin1(url)} : QStringList());
        EXPECT_EQ(third.polling(), web);
    }
    third.stopPoll();
}
