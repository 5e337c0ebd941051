#include "FuzzInput.h"
#include "app/core/RunLog.h"
#include "net/HttpClient.h"
#include "platform/PlatformClient.h"
#include "platform/SignIn.h"
#include "platform/SignInReply.h"
#include "platform/SignedRequest.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

class AlwaysOk : public core::IPromptSink {
public:
    core::PromptAnswer MessageBox(const QString&, const QString&, core::PromptIcon,
                                  core::PromptButtons) override {
        return core::PromptAnswer::Ok;
    }
};

} // namespace

// An account platform reply as it arrives: the Content-Type line, then the
// body. Its text is decoded by the header's charset, logged with its secrets
// masked, and read as sign-in data: a secret never reaches the log in the
// clear, an unverified account never stays signed in, and only web addresses
// go to the browser.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzzBytes(data, size).toByteArray();
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray contentType = lineEnd < 0 ? QByteArray() : input.left(lineEnd);
    const QString text = platform::replyText(input.mid(lineEnd + 1), contentType);

    const QString masked = platform::PlatformClient::maskedReply(text);
    FUZZ_CHECK(platform::PlatformClient::maskedReply(masked) == masked);
    const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
    for (const char* secret : {"token", "login_credential", "sessionid"}) {
        const QString value = platform::memberText(reply, secret);
        if (!value.isEmpty() && value != core::maskedSecret())
            FUZZ_CHECK(!masked.contains(
                QStringLiteral("\"%1\":\"%2\"").arg(QLatin1String(secret), value)));
    }

    static const core::BuildSettings& settings = core::BuildSettings::compiledIn();
    static const core::KeyRing keys{settings};
    static const core::TExecutableStructure exe;
    static const core::TLocalSettings local(QStringLiteral("/nonexistent"), QStringLiteral("fuzz"),
                                            keys);
    static AlwaysOk prompts;
    static net::HttpClient http;
    platform::SignInState state;
    platform::PlatformClient client(settings, state, prompts, http);
    bool started = false;
    platform::SignIn signIn(client, state, exe, local, prompts,
                            {[&] { started = true; },
                             [](const QString& url) { FUZZ_CHECK(platform::isWebAddress(url)); },
                             [] {}});
    signIn.LoginParamReturn(QStringLiteral("player"), text);
    if (reply.value(QLatin1String("is_real")).toDouble() == 0) {
        FUZZ_CHECK(!started);
        FUZZ_CHECK(state.UserId.isEmpty() && state.SmallId.isEmpty());
    }
    return 0;
}
