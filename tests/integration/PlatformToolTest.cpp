/*
 * Runs the launcher's command-line tool as a separate process and checks its exit code, its JSON
 * output and its error text. Sign-in runs against a fake account platform that holds the same
 * signing key as the build; the sign command needs just an entries file. The fixture writes input
 * files into a temporary folder and passes passwords through standard input.
 */
#include "config/BuildSettings.h"
#include "crypto/MD5.h"
#include "peers/FakeAccountPlatform.h"
#include "support/ToolRunner.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PlatformToolTest : public ::testing::Test {
protected:
    // EXPECT instead of ASSERT, because a gtest ASSERT cannot be used in a function that returns a
    // value. The QFile closes as it goes out of scope, so the bytes are on disk before the tool
    // reads them.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    testsupport::ToolRun run(const QStringList& arguments, const QByteArray& input = {}) {
        return testsupport::runProgram(QStringLiteral(LAUNCHER_TOOL), arguments, input);
    }

    QTemporaryDir m_dir;
    // Built with the compiled-in key, so that the tool's signatures can be verified on this side.
    peers::FakeAccountPlatform m_platform{config::BuildSettings::compiledIn().PlatformSignKey};
};

} // namespace

TEST_F(PlatformToolTest, SignInShowsTheStateWithSecretsMasked) {
    m_platform.addAccount({QStringLiteral("player"), QStringLiteral("pw"), QString(), true});
    const QString config = file(QStringLiteral("c.json"), R"({"sPlatform":"pc","sGameId":"3"})");
    const QStringList base = {QStringLiteral("platform"),
                              QStringLiteral("sign-in"),
                              QStringLiteral("--config"),
                              config,
                              QStringLiteral("--account"),
                              QStringLiteral("player"),
                              QStringLiteral("--password-stdin"),
                              QStringLiteral("--base-url"),
                              m_platform.baseUrl()};
    // The line break ends the password and is not part of it: "pw\n" signs in to the account whose
    // password is pw.
    const auto ok = run(base, "pw\n");
    ASSERT_EQ(ok.exitCode, 0) << ok.err.constData();
    const QJsonObject json = ok.json();
    EXPECT_TRUE(json[u"ok"].toBool());
    EXPECT_EQ(json[u"state"][u"UserId"].toString(), QStringLiteral("u-player"));
    EXPECT_EQ(json[u"state"][u"Token"].toString(), QStringLiteral("******"));
    EXPECT_EQ(json[u"state"][u"LoginCredential"].toString(), QStringLiteral("******"));
    EXPECT_EQ(json[u"state"][u"Password"].toString(), QStringLiteral("******"));
    // Searches the whole raw output, so a token that slipped into a field other than state.Token
    // is found as well.
    EXPECT_FALSE(ok.out.contains("tok-")) << "no token in the clear";
    EXPECT_EQ(m_platform.rejectedSignatures(), 0);

    // A refused sign-in exits with 1 and still prints its JSON, with ok false and the prompt among
    // the messages; standard error carries the same reason as a sentence.
    const auto wrong = run(base, "nope\n");
    ASSERT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains("the sign-in failed: 账号或密码错误")) << wrong.err.constData();
    EXPECT_FALSE(wrong.json()[u"ok"].toBool());
    EXPECT_EQ(wrong.json()[u"messages"][0][u"text"].toString(), QStringLiteral("账号或密码错误"));
    EXPECT_EQ(wrong.json()[u"messages"][0][u"caption"].toString(), QStringLiteral("提示"));

    // The first six arguments end after the account name, which drops --base-url too. Exit code 2
    // sets wrong usage apart from a sign-in that failed.
    EXPECT_EQ(run(base.mid(0, 6), "pw").exitCode, 2); // no --password-stdin
}

TEST_F(PlatformToolTest, SignPrintsTheSigningTextAndSign) {
    // One line ends in CRLF and the others in LF. Neither may reach the signing text, where a
    // stray carriage return would change the digest.
    const QString entries =
        file(QStringLiteral("entries.txt"), "username=张三\r\nagent_id=1\next=\n");
    const auto result = run(
        {QStringLiteral("platform"), QStringLiteral("sign"), QStringLiteral("--entries"), entries});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    // The entries come out sorted, and the empty ext keeps its place. The key goes into the digest
    // but is absent from the printed signingText.
    const QString text = QStringLiteral("agent_id=1&ext=&username=张三");
    EXPECT_EQ(result.json()[u"signingText"].toString(), text);
    EXPECT_EQ(result.json()[u"sign"].toString(),
              crypto::MD5LowerHex(text + config::BuildSettings::compiledIn().PlatformSignKey));
    EXPECT_EQ(run({QStringLiteral("platform"), QStringLiteral("sign"), QStringLiteral("--entries"),
                   file(QStringLiteral("bad.txt"), "no equals sign\n")})
                  .exitCode,
              1);
}
