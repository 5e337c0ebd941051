#include "FuzzInput.h"
#include "net/HttpClient.h"
#include "platform/PlatformClient.h"
#include "platform/ReplyEnvelope.h"
#include "platform/SignIn.h"
#include "platform/SignInReply.h"
#include "platform/SignedRequest.h"
#include "runlog/RunLog.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

class AlwaysOk : public runlog::IPromptSink {
public:
    runlog::PromptAnswer MessageBox(const QString&, const QString&, runlog::PromptIcon,
                                    runlog::PromptButtons) override {
        return runlog::PromptAnswer::Ok;
    }
};

} // namespace

// An account platform reply as it arrives: the Content-Type line, then the
// body. Its text is decoded by the header's charset, logged with its secrets
// masked, read as the reply envelope and as sign-in data: a secret never
// reaches the log in the clear, a successful envelope always carries the data
// asked for, an unverified account never stays signed in, and only web
// addresses go to the browser.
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
        if (!value.isEmpty() && value != runlog::maskedSecret())
            FUZZ_CHECK(!masked.contains(
                QStringLiteral("\"%1\":\"%2\"").arg(QLatin1String(secret), value)));
    }

    using Envelope = platform::ReplyEnvelope;
    for (const Envelope::DataKind kind : {Envelope::DataKind::Any, Envelope::DataKind::Object}) {
        const Envelope envelope = Envelope::read(text, kind);
        if (envelope.status == Envelope::Status::Succeeded)
            FUZZ_CHECK(kind == Envelope::DataKind::Any ? !envelope.data.isUndefined()
                                                       : envelope.data.isObject());
    }

    static const config::BuildSettings& settings = config::BuildSettings::compiledIn();
    static const config::KeyRing keys{settings};
    static const config::OperatorConfiguration exe;
    static const localsettings::LocalSettings local(QStringLiteral("/nonexistent"),
                                                    QStringLiteral("fuzz"), keys);
    static AlwaysOk prompts;
    static net::HttpClient http;
    platform::SignInState state;
    platform::PlatformClient client(settings, state, prompts, http);
    platform::SignIn signIn(
        {client, state, exe, local, prompts},
        {[](const QString& url) { FUZZ_CHECK(platform::isWebAddress(url)); }, [] {}});
    const platform::SignInOutcome outcome = signIn.LoginParamReturn(QStringLiteral("player"), text);
    if (reply.value(QLatin1String("is_real")).toDouble() == 0) {
        FUZZ_CHECK(outcome != platform::SignInOutcome::ReadyToPlay &&
                   outcome != platform::SignInOutcome::SignedIn);
        FUZZ_CHECK(state.UserId.isEmpty() && state.SmallId.isEmpty());
    }
    return 0;
}
