/*
 * Exercises the account services through a real HTTP client talking to a fake server, and checks
 * both what was sent and what the answer changed. The fixture's handler stores the path, raw body
 * and parsed form of the latest request, then returns the reply the test has prepared, so a reply
 * must be set before the call that consumes it. Effects are read back from the sign-in state, the
 * recorded prompts and the phone button, all of which the fixture shares with the services.
 */
#include "platform/AccountServices.h"

#include "net/HttpClient.h"
#include "peers/FakeHttpServer.h"
#include "support/RecordingPrompts.h"
#include "support/Wait.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using peers::FakeHttpServer;

namespace {

struct PhoneButton : platform::IPhoneButton {
    void setEnabled(bool on) override { enabled = on; }
    void setCaption(const QString& text) override { caption = text; }
    // The hint is the same text as the starting caption, so a button at rest reads the same before
    // and after a countdown.
    QString hint() const override { return QStringLiteral("获取验证码"); }
    bool enabled = true;
    QString caption = QStringLiteral("获取验证码");
};

// Members are built in declaration order, and later ones hold on to earlier ones: the settings
// feed the keys, the keys and the directory feed the local settings, and the client must exist
// before the services that use it.
class AccountServicesTest : public ::testing::Test {
protected:
    AccountServicesTest()
        : m_local(m_dir.path() + QDir::separator(), QStringLiteral("acct"), m_keys),
          m_client(m_settings, m_state, m_prompts, m_http),
          m_services({m_client, m_state, m_exe, m_local, m_prompts}) {
        m_server.setHandler([this](const peers::ReceivedRequest& request) {
            QByteArray body = request.body();
            // QUrlQuery does not read '+' as a space, so it is turned into %20 first; a real plus
            // arrives as %2B and survives. The replacement changes body in place, which is why the
            // raw copy is taken from the request again.
            m_form = QUrlQuery(QString::fromLatin1(body.replace('+', "%20")));
            m_rawBody = request.body();
            m_path = request.url().path();
            return m_reply;
        });
        m_client.setBaseUrl(m_server.baseUrl());
        m_services.setPhoneButton(&m_button);
    }
    void succeed(const char* data) {
        // The argument is pasted in as JSON text, not as a string: "{}" gives
        // {"msg":"成功","data":{}}.
        m_reply = {200, QByteArray(R"({"msg":"成功","data":)") + data + "}",
                   "application/json; charset=utf-8"};
    }
    QString form(const char* key) const {
        // Removes exactly one layer of percent-encoding, so a value encoded twice still shows its
        // inner layer.
        return m_form.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    }
    QJsonObject ext() const {
        // The ext field is a JSON object in Base64. If it is missing or malformed this yields an
        // empty object, and lookups then give empty strings.
        return QJsonDocument::fromJson(QByteArray::fromBase64(form("ext").toLatin1())).object();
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
    platform::AccountServices m_services;
    PhoneButton m_button;
    FakeHttpServer::Reply m_reply;
    QUrlQuery m_form;
    QByteArray m_rawBody;
    QString m_path;
};

} // namespace

TEST_F(AccountServicesTest, SmsCodeForSignInStartsTheCountdown) {
    // Short enough for the test to watch the countdown run out.
    m_services.countdownMs = 1500;
    succeed(R"({"code_type":"7","sessionid":"S1"})");
    ASSERT_TRUE(m_services.PhoneCodeParam(5, QStringLiteral("13800000000")));
    EXPECT_EQ(m_path, QStringLiteral("/v1/phone_code"));
    // The purpose 5 goes out as both type and code_type; the 7 in the answer is a separate value
    // that ends up in the state.
    EXPECT_EQ(ext()[u"type"].toString(), QStringLiteral("5"));
    EXPECT_EQ(ext()[u"code_type"].toString(), QStringLiteral("5"));
    EXPECT_EQ(ext()[u"phone"].toString(), QStringLiteral("13800000000"));
    EXPECT_EQ(m_state.CodeType, QStringLiteral("7"));
    EXPECT_EQ(m_state.SessionId, QStringLiteral("S1"));
    EXPECT_FALSE(m_button.enabled);
    // The first caption is 60 even for a countdown of 1.5 seconds, so it does not follow
    // countdownMs.
    EXPECT_EQ(m_button.caption, QStringLiteral("60"));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return m_button.caption.endsWith(QStringLiteral("秒后")); }));
    // Once one second of the 1500 ms has passed, less than a whole second is left, which reads as
    // 0.
    EXPECT_EQ(m_button.caption, QStringLiteral("0秒后"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_button.enabled; }, 5000));
    EXPECT_EQ(m_button.caption, QStringLiteral("获取验证码"));
    EXPECT_FALSE(m_services.countdownRunning());

    // Purpose 1 keeps the code type, replaces the session; no countdown.
    succeed(R"({"code_type":"9","sessionid":"S2"})");
    ASSERT_TRUE(m_services.PhoneCodeParam(1, QStringLiteral("13800000000")));
    EXPECT_EQ(m_state.CodeType, QStringLiteral("7"));
    EXPECT_EQ(m_state.SessionId, QStringLiteral("S2"));
    EXPECT_FALSE(m_services.countdownRunning());

    // A failed request starts nothing.
    m_reply = {200, R"({"msg":"发送太频繁"})", "application/json; charset=utf-8"};
    // Status 200 does not make a success: this answer has another msg and no data.
    EXPECT_FALSE(m_services.PhoneCodeParam(5, QStringLiteral("13800000000")));
    EXPECT_FALSE(m_services.countdownRunning());
    EXPECT_TRUE(m_button.enabled);
}

TEST_F(AccountServicesTest, PhoneRegistrationSendsTheCodeAsPassword) {
    // Set by hand in place of an earlier phone code request; the registration has to send it back
    // inside ext.
    m_state.SessionId = QStringLiteral("S9");
    succeed(R"({"ext":{"uid":"u5","username":"新号","small_id":"s5"}})");
    ASSERT_TRUE(m_services.PhoneRegAccountParam(QStringLiteral("138"), QStringLiteral("4321"),
                                                QStringLiteral("name"), QStringLiteral("secret"),
                                                QStringLiteral("张三"), QStringLiteral("id")));
    // The code from the message travels as password, while the password the user chose travels as
    // reg_pwd.
    EXPECT_EQ(form("password"), QStringLiteral("4321"));
    EXPECT_EQ(form("reg_pwd"), QStringLiteral("secret"));
    EXPECT_EQ(form("phone"), QStringLiteral("138"));
    EXPECT_EQ(ext()[u"sessionid"].toString(), QStringLiteral("S9"));
    EXPECT_EQ(ext()[u"type"].toString(), QStringLiteral("2"));
    // The account name comes from the answer's username, not from the name passed in.
    EXPECT_EQ(m_state.Account, QStringLiteral("新号"));
    ASSERT_EQ(m_prompts.prompts.size(), 1);
    EXPECT_EQ(m_prompts.prompts[0].caption, QStringLiteral("账号注册"));
    EXPECT_EQ(m_prompts.prompts[0].icon, runlog::PromptIcon::Information);

    succeed("{}");
    // With no ext in the data there is no account to take over. The call fails without a prompt,
    // so the count stays at the one from the first registration.
    EXPECT_FALSE(m_services.PhoneRegAccountParam(QStringLiteral("138"), QStringLiteral("4321"),
                                                 QStringLiteral("n"), QStringLiteral("p"),
                                                 QString(), QString()));
    EXPECT_EQ(m_prompts.prompts.size(), 1);
}

TEST_F(AccountServicesTest, IdentityBindingEncodesTheNameTwice) {
    m_state.ExtUid = QStringLiteral("u1");
    m_state.SmallId = QStringLiteral("s1");
    m_state.Token = QStringLiteral("t1");
    succeed("{}");
    ASSERT_TRUE(m_services.RealNameParam(QStringLiteral("张 三"), QStringLiteral("110")));
    // The name is first encoded as UTF-8 with its space as '+', and the form then encodes that
    // text again: '%' becomes %25 and '+' becomes %2B. form() undoes only the outer layer.
    EXPECT_EQ(form("truename"), QStringLiteral("%E5%BC%A0+%E4%B8%89")); // as signed
    EXPECT_TRUE(m_rawBody.contains("truename=%25E5%25BC%25A0%2B%25E4%25B8%2589"))
        << m_rawBody.constData();
    EXPECT_EQ(ext()[u"token"].toString(), QStringLiteral("t1"));
    EXPECT_TRUE(ext().contains(u"promote_id"));
    EXPECT_FALSE(ext()[u"device_name"].toString().isEmpty());
    EXPECT_EQ(platform::AccountServices::equipmentNumber(-5), QStringLiteral("5"));
    // The smallest 32-bit number has no positive counterpart in 32 bits, so it keeps its sign,
    // unlike -5, which becomes 5.
    EXPECT_EQ(platform::AccountServices::equipmentNumber(std::numeric_limits<qint32>::min()),
              QStringLiteral("-2147483648"));
}

TEST_F(AccountServicesTest, OrdinaryRegistrationReportsEachOutcome) {
    // The fourth reply says 成功 but carries no token, so the message alone does not decide the
    // outcome.
    const struct {
        const char* reply;
        bool ok;
        const char* message;
    } cases[] = {
        {R"({"msg":"注册成功","data":{"user_id":"u","token":"t","ext":{"username":"平台号"}}})",
         true, "注册成功。"},
        {R"({"msg":"账号已存在"})", false, "注册失败，账号已存在"},
        {R"({"msg":"参数错误"})", false, "参数错误"},
        {R"({"msg":"成功"})", false, "获取令牌错误！"},
        {"not json", false, "连接服务器失败."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Cleared for each case, so that a size of one means this case prompted exactly once.
        m_prompts.prompts.clear();
        m_reply = {200, c.reply, "application/json; charset=utf-8"};
        EXPECT_EQ(m_services.RegisterAccount(QStringLiteral("acc"), QStringLiteral("pw"), QString(),
                                             QString(), QStringLiteral("q"), QStringLiteral("a")),
                  c.ok);
        ASSERT_EQ(m_prompts.prompts.size(), 1);
        EXPECT_EQ(m_prompts.prompts[0].text, QString::fromUtf8(c.message));
    }
    // These read the last request of the loop; every case sends the same arguments.
    EXPECT_EQ(form("agreement"), QStringLiteral("1"));
    EXPECT_EQ(ext()[u"type"].toString(), QStringLiteral("1"));
    EXPECT_EQ(ext()[u"question"].toString(), QStringLiteral("q"));
    // The first reply carried a user_id, yet registering does not put it into the sign-in state.
    EXPECT_TRUE(m_state.UserId.isEmpty());
}
