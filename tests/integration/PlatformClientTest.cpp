/*
 * Posts signed forms through the client to a local HTTP server that plays the platform, and checks
 * what the client makes of the replies. The fixture's answer() decodes the body, works out the
 * signature for itself and returns m_reply when it matches, counting the request in m_verified;
 * otherwise it sends a 403. A test therefore sets m_reply, calls post(), then looks at the
 * returned flag, the result text, the recorded prompts and m_verified. The last test needs no
 * server: it checks how secrets are masked in log text.
 */
#include "platform/PlatformClient.h"

#include "net/HttpClient.h"
#include "peers/FakeHttpServer.h"
#include "platform/SignedRequest.h"
#include "support/RecordingPrompts.h"

#include <QCryptographicHash>
#include <QUrl>
#include <gtest/gtest.h>

using peers::FakeHttpServer;
using platform::PlatformClient;

namespace {

// A '+' has to become a blank before the percent escapes are resolved. A literal plus travels as
// %2B and would turn into a blank too if the order were reversed.
QString formDecode(const QByteArray& text) {
    QByteArray plus = text;
    plus.replace('+', ' ');
    return QUrl::fromPercentEncoding(plus);
}

class PlatformClientTest : public ::testing::Test {
protected:
    // m_client is declared after the members it is given, so they are constructed before it and
    // destroyed after it.
    PlatformClientTest() : m_client(m_settings, m_signIn, m_prompts, m_http) {
        m_server.setHandler(
            [this](const peers::ReceivedRequest& request) { return answer(request); });
        m_client.setBaseUrl(m_server.baseUrl());
    }

    // Recomputes the signature on the platform's side before answering.
    FakeHttpServer::Reply answer(const peers::ReceivedRequest& request) {
        QStringList entries;
        QString sign;
        // Split before decoding, so an '&' inside a value, sent as %26, does not end the field:
        // password=p&1 comes back as one entry.
        for (const QByteArray& field : request.body().split('&')) {
            const qsizetype equals = field.indexOf('=');
            const QString entry = formDecode(field.left(equals)) + QLatin1Char('=') +
                                  formDecode(field.mid(equals + 1));
            // The signature is not part of the text it signs, so it is kept out of the entries.
            // mid(5) drops "sign=".
            if (entry.startsWith(QLatin1String("sign=")))
                sign = entry.mid(5);
            else
                entries.append(entry);
        }
        // The fields must arrive already ordered, ignoring case. Comparing a sorted copy with the
        // order of arrival catches a client that signs sorted text but sends the fields in another
        // order.
        QStringList sorted = entries;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
        QByteArray signing;
        const QString text = sorted.join(QLatin1Char('&')) + m_settings.PlatformSignKey;
        for (QChar c : text)
            signing.append(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
        const bool signatureHolds =
            sorted == entries &&
            sign == QString::fromLatin1(
                        QCryptographicHash::hash(signing, QCryptographicHash::Md5).toHex());
        if (!signatureHolds)
            return {403, "bad sign", "text/plain"};
        // Counted after the check, so a test can tell an answered request from one turned away
        // with 403.
        ++m_verified;
        // The exchange empties the hook before running it, so a request made from inside the hook
        // cannot start it again.
        if (m_duringRequest)
            std::exchange(m_duringRequest, {})();
        return m_reply;
    }

    // The username is not ASCII and the password holds an '&', so a slip in the form encoding
    // shows as a failed signature in answer(). The return value is SendPost's own; result receives
    // the data member of an accepted reply.
    bool post(const QString& failureWord, QString& result) {
        return m_client.SendPost(m_client.url(QStringLiteral("/v1/login")), failureWord,
                                 {QStringLiteral("username=玩家"), QStringLiteral("password=p&1"),
                                  QStringLiteral("cpgameid=3")},
                                 {QStringLiteral("event=password")}, result);
    }

    const config::BuildSettings& m_settings = config::BuildSettings::compiledIn();
    platform::SignInState m_signIn;
    testsupport::RecordingPrompts m_prompts;
    FakeHttpServer m_server;
    net::HttpClient m_http;
    PlatformClient m_client;
    FakeHttpServer::Reply m_reply;
    // Requests whose signature held; those answered with 403 are missing from it.
    int m_verified = 0;
    std::function<void()> m_duringRequest; // runs once, while the platform answers
};

} // namespace

// Success needs 成功 in msg and a data member, and 已存在 overrules it even with data present. An
// object in data comes back as compact JSON, a string as its bare text. An empty failureWord
// silences the message box, and so does a reply without a body.
TEST_F(PlatformClientTest, EnvelopeRulesDecideTheResultAndTheMessage) {
    const QByteArray json = "application/json; charset=utf-8";
    const struct {
        const char* name;
        FakeHttpServer::Reply reply;
        const char* failureWord;
        bool credentialHeld;
        bool ok;
        const char* result;
        // Compared as a prefix, so the HTTP error case can leave out the reason that follows
        // "登录失败, 原因:".
        const char* message; // empty: no message box
    } cases[] = {
        {"success",
         {200, R"({"msg":"登录成功","data":{"user_id":"7","名":"值"}})", json},
         "登录失败",
         false,
         true,
         R"({"user_id":"7","名":"值"})",
         ""},
        {"data as text",
         {200, R"({"msg":"成功","data":"plain"})", json},
         "登录失败",
         false,
         true,
         "plain",
         ""},
        {"no data",
         {200, R"({"msg":"成功"})", json},
         "登录失败",
         false,
         false,
         "",
         "获取令牌错误！"},
        {"exists wins over success",
         {200, R"({"msg":"成功但账号已存在","data":{}})", json},
         "注册失败",
         false,
         false,
         "",
         "登录失败，成功但账号已存在"},
        {"not json", {200, "<html>", "text/html"}, "登录失败", false, false, "", "连接服务器失败."},
        {"empty reply", {200, "", json}, "登录失败", false, false, "", ""},
        {"platform failure",
         {200, R"({"msg":"密码错误"})", json},
         "登录失败",
         false,
         false,
         "",
         "密码错误"},
        {"silent failure", {200, R"({"msg":"密码错误"})", json}, "", false, false, "", ""},
        {"credential held",
         {200, R"({"msg":"验证码错误"})", json},
         "手机验证码",
         true,
         false,
         "",
         ""},
        {"text without a charset: Chinese not recognised",
         {200, R"({"msg":"成功","data":{}})", "text/plain"},
         "",
         false,
         false,
         "",
         ""},
        {"JSON without a charset is UTF-8",
         {200, R"({"msg":"成功","data":{"名":"值"}})", "application/json"},
         "登录失败",
         false,
         true,
         R"({"名":"值"})",
         ""},
        {"http error",
         {500, "oops", "text/plain"},
         "登录失败",
         false,
         false,
         "",
         "登录失败, 原因:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_reply = c.reply;
        m_prompts.prompts.clear();
        // Set afresh for each case, so what one case left in the sign-in state cannot decide the
        // next.
        m_signIn.LoginCredential = c.credentialHeld ? QStringLiteral("cred") : QString();
        m_signIn.CredentialAccount = c.credentialHeld ? QStringLiteral("acct") : QString();
        QString result;
        EXPECT_EQ(post(QString::fromUtf8(c.failureWord), result), c.ok);
        EXPECT_EQ(result, QString::fromUtf8(c.result));
        // A failure may rightly stay silent, so the absence of a prompt is checked as strictly as
        // its text.
        if (*c.message == '\0') {
            EXPECT_TRUE(m_prompts.prompts.isEmpty());
        } else {
            // ASSERT rather than EXPECT, because the lines below index prompts[0].
            ASSERT_EQ(m_prompts.prompts.size(), 1);
            EXPECT_TRUE(m_prompts.prompts[0].text.startsWith(QString::fromUtf8(c.message)))
                << m_prompts.prompts[0].text.toStdString();
            EXPECT_EQ(m_prompts.prompts[0].caption, QStringLiteral("提示"));
            EXPECT_EQ(m_prompts.prompts[0].icon, runlog::PromptIcon::Error);
        }
        // With a credential held, the failure drops both the credential and its account, and the
        // prompt is left out although a failureWord was given.
        if (c.credentialHeld) {
            EXPECT_TRUE(m_signIn.LoginCredential.isEmpty());
            EXPECT_TRUE(m_signIn.CredentialAccount.isEmpty());
        }
    }
    // Without this count a 403 for a bad signature could pass for one of the expected failures,
    // the silent ones above all.
    EXPECT_EQ(m_verified, static_cast<int>(std::size(cases)));
}

TEST_F(PlatformClientTest, ASecondRequestWhileOneRunsIsRefused) {
    m_reply = {200, R"({"msg":"登录成功","data":{"user_id":"7"}})",
               "application/json; charset=utf-8"};
    int nested = 0;
    // Starts as true, so the check below fails unless the nested post() really ran and returned
    // false.
    bool nestedSent = true;
    // Runs inside answer(), when the first request has been sent and its reply is still to come.
    // The captured locals are alive then, since the outer post() has not returned.
    m_duringRequest = [&] {
        ++nested;
        EXPECT_TRUE(m_client.requestRunning());
        QString ignored;
        nestedSent = post(QStringLiteral("登录失败"), ignored);
    };
    QString result;
    EXPECT_TRUE(post(QStringLiteral("登录失败"), result));
    EXPECT_EQ(result, QStringLiteral(R"({"user_id":"7"})"));
    EXPECT_EQ(nested, 1);
    EXPECT_FALSE(nestedSent);
    EXPECT_EQ(m_verified, 1); // the second one never went out
    // The refusal is silent: the nested call passed a failureWord and still raised no prompt.
    EXPECT_TRUE(m_prompts.prompts.isEmpty());

    // Once the first has ended the next one goes out.
    EXPECT_FALSE(m_client.requestRunning());
    EXPECT_TRUE(post(QStringLiteral("登录失败"), result));
    EXPECT_EQ(m_verified, 2);
}

TEST_F(PlatformClientTest, RequestsInARowShareOneConnection) {
    m_reply = {200, R"({"msg":"登录成功","data":"t"})", "application/json; charset=utf-8"};
    QString result;
    for (int request = 0; request < 3; ++request)
        ASSERT_TRUE(post(QStringLiteral("登录失败"), result));
    EXPECT_EQ(m_verified, 3);
    // Three verified requests over one connection show that the client keeps it open between
    // posts.
    EXPECT_EQ(m_server.connectionCount(), 1);
}

TEST(PlatformLog, SecretsAreMaskedInBothListsAndInTheReply) {
    // An entry with a blank is wrapped in quotes. An empty ext stays visible as empty, since it
    // has nothing to mask.
    EXPECT_EQ(PlatformClient::logText({QStringLiteral("password=p"), QStringLiteral("reg_pwd=r"),
                                       QStringLiteral("ext="), QStringLiteral("username=a b")}),
              QStringLiteral("password=******,reg_pwd=******,ext=,\"username=a b\""));

    // The extension is shown decoded, its secret members masked: the identity
    // binding's token and session, the password change's passwords.
    const QStringList entries = platform::signedEntries(
        {QStringLiteral("userid=9")},
        {QStringLiteral("token=tok-secret"), QStringLiteral("sessionid=sess-secret"),
         QStringLiteral("code=old-pw"), QStringLiteral("password=new-pw"),
         QStringLiteral("repassword=new-pw"), QStringLiteral("device_name=PC")},
        QStringLiteral("key"));
    const QString logged = PlatformClient::logText(entries);
    // The entry contains quotes, so it is wrapped in quotes and each inner one is doubled. The
    // members appear in alphabetical order, not in the order they were passed.
    EXPECT_TRUE(logged.contains(QStringLiteral("\"ext={\"\"code\"\":\"\"******\"\","
                                               "\"\"device_name\"\":\"\"PC\"\","
                                               "\"\"password\"\":\"\"******\"\","
                                               "\"\"repassword\"\":\"\"******\"\","
                                               "\"\"sessionid\"\":\"\"******\"\","
                                               "\"\"token\"\":\"\"******\"\"}\"")))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("userid=9")));
    // An extension that does not decode is not shown at all.
    EXPECT_EQ(PlatformClient::logText({QStringLiteral("ext=bm90IGpzb24=")}),
              QStringLiteral("ext=******"));

    // The escaped quote in t\"x belongs to the token, so masking must not stop there and leave the
    // x readable. The blank before "c" survives: the values are replaced within the text and the
    // rest stays as received.
    EXPECT_EQ(
        PlatformClient::maskedReply(QStringLiteral(
            R"({"data":{"token":"t\"x","login_credential": "c","sessionid":"s","user_id":"1"}})")),
        QStringLiteral(
            R"({"data":{"token":"******","login_credential": "******","sessionid":"******","user_id":"1"}})"));
}
