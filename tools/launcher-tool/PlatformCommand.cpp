/*
 * Runs the launcher's own sign-in from the command line and computes the sign of a request. In
 * runSignIn the client and the sign-in flow work on one shared SignInState and one prompt
 * collector; afterwards the state is printed with its secrets masked, together with the messages
 * the player would have seen. runSign works without the network: it cleans up the lines of a file,
 * sorts them and prints both the text to sign and the sign.
 */
#include "Commands.h"
#include "OperatorConfig.h"
#include "ToolSupport.h"
#include "os/TempFolder.h"
#include "platform/SignIn.h"
#include "platform/SignedRequest.h"
#include "runlog/RunLog.h"

#include <QJsonArray>

namespace {

// Message boxes become output; the verification page is never opened.
class CollectedPrompts : public runlog::IPromptSink {
public:
    runlog::PromptAnswer MessageBox(const QString& text, const QString& caption, runlog::PromptIcon,
                                    runlog::PromptButtons buttons) override {
        messages.append(
            QJsonObject{{QStringLiteral("caption"), caption}, {QStringLiteral("text"), text}});
        // A box with a choice is answered with Cancel, so the run neither waits for a user nor
        // agrees to anything on the player's behalf.
        return buttons == runlog::PromptButtons::Ok ? runlog::PromptAnswer::Ok
                                                    : runlog::PromptAnswer::Cancel;
    }
    // Kept in the order shown; runSignIn takes the last one as the reason for a failure.
    QJsonArray messages;
};

QJsonObject stateJson(const platform::SignInState& s) {
    // An empty value stays empty, so the output still tells whether the platform supplied a token
    // without revealing it.
    const auto secret = [](const QString& value) {
        return value.isEmpty() ? value : runlog::maskedSecret();
    };
    return {{QStringLiteral("Account"), s.Account},
            {QStringLiteral("Password"), secret(s.Password)},
            {QStringLiteral("UserId"), s.UserId},
            {QStringLiteral("OriginalUserId"), s.OriginalUserId},
            {QStringLiteral("ExtUid"), s.ExtUid},
            {QStringLiteral("Uid"), s.Uid},
            {QStringLiteral("Token"), secret(s.Token)},
            {QStringLiteral("ExtToken"), secret(s.ExtToken)},
            {QStringLiteral("SmallId"), s.SmallId},
            {QStringLiteral("SmallUserName"), s.SmallUserName},
            {QStringLiteral("LoginCredential"), secret(s.LoginCredential)},
            {QStringLiteral("CredentialAccount"), s.CredentialAccount},
            {QStringLiteral("CodeType"), s.CodeType},
            {QStringLiteral("SessionId"), s.SessionId},
            {QStringLiteral("PasswordLogin"), s.PasswordLogin},
            {QStringLiteral("QueryKey"), s.QueryKey}};
}

void runSignIn(const Arguments& args, const ToolContext& context) {
    const QString baseOption = QStringLiteral("--base-url");
    const config::OperatorConfiguration config =
        readOperatorConfig(args.required(QStringLiteral("--config")));
    const QString account = args.required(QStringLiteral("--account"));
    // The flag must be given although there is no other way to pass the password. As an argument
    // value it would show up in process lists and shell history.
    if (!args.flag(QStringLiteral("--password-stdin")))
        failUsage(QStringLiteral(
            "--password-stdin is required: the password is read from standard input"));
    const QString password = readStandardInputLine();
    if (args.has(baseOption) && !platform::isWebAddress(args.value(baseOption)))
        failUsage(QStringLiteral("--base-url takes an http or https address"));

    // Lives in the temporary folder under a name of its own, apart from the player's settings,
    // which are named after the operator's title.
    localsettings::LocalSettings localSettings(
        os::tempFolder(), QStringLiteral("launcher-tool platform"), context.keys);
    // The client and the flow below write into state and prompts, and both are read again after
    // the sign-in. They are declared first so that they outlive their users.
    platform::SignInState state;
    CollectedPrompts prompts;
    platform::PlatformClient client(context.settings, state, prompts, context.http);
    // Has to happen before LoginParam sends its requests; without the option the client keeps the
    // address it was built with.
    if (args.has(baseOption))
        client.setBaseUrl(args.value(baseOption));
    // The check reports the state a sign-in leaves; it starts no game and opens nothing.
    platform::SignIn flow({client, state, config, localSettings, prompts},
                          {[](const QString&) {}, [] {}});
    // True means a password sign-in. With --sms it is false, and the line read from standard input
    // is the SMS code, with the phone number in account.
    flow.SetLoginPasswd(!args.flag(QStringLiteral("--sms")), {});
    // "ok": the platform answered the sign-in.
    const bool ok = flow.LoginParam(account, password) != platform::SignInOutcome::NoReply;
    // Printed before the failure below ends the command, so a failed sign-in still shows its
    // messages and how far the state got.
    printJson({{QStringLiteral("ok"), ok},
               {QStringLiteral("messages"), prompts.messages},
               {QStringLiteral("state"), stateJson(state)}});
    if (!ok)
        failInput(QStringLiteral("the sign-in failed: ") +
                  (prompts.messages.isEmpty() ? QStringLiteral("no answer from the platform")
                                              : prompts.messages.last()[u"text"].toString()));
}

void runSign(const Arguments& args, const ToolContext& context) {
    const QString path = args.required(QStringLiteral("--entries"));
    QStringList entries;
    for (QString line : QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'))) {
        // Files with Windows line ends leave a carriage return on the line, which would become
        // part of the value and change the sign. "a=1\r\nb=2\r\n" yields "a=1" and "b=2"; the
        // empty piece after the last line end is skipped below.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // An equals sign anywhere is enough: "a=" and "a=b=c" pass and are kept whole, spaces
        // included.
        if (!line.contains(QLatin1Char('=')))
            failInput(QStringLiteral("%1: \"%2\" is not a key=value entry").arg(path, line));
        entries.append(line);
    }
    // Both outputs come from this one sorted list, so the printed text matches the sign and the
    // order of lines in the file doesn't matter.
    const QStringList sorted = platform::sortEntries(entries);
    printJson(
        {{QStringLiteral("signingText"), platform::signingText(sorted)},
         {QStringLiteral("sign"), platform::signOf(sorted, context.settings.PlatformSignKey)}});
}

} // namespace

// Two named forms, each with its own handler and options; the option names must match those the
// handlers ask for.
const Subcommand& platformCommand() {
    static const Subcommand command{
        "platform",
        "sign in at the account platform as the launcher does; sign a request",
        {{"sign-in",
          "--config CONFIG.json --account A --password-stdin [--sms] [--base-url URL] < password",
          "Signs in with the launcher's own requests and prints the sign-in state (secrets "
          "masked); exits 1 when the sign-in failed.",
          {{"--config", "CONFIG.json", "the operator's settings (the platform identifiers)"},
           {"--account", "A", "the account, or the phone number with --sms"},
           {"--password-stdin", "", "read the password (or SMS code) from standard input"},
           {"--sms", "", "sign in with a phone number and SMS code"},
           {"--base-url", "URL", "another platform address than the build's"}},
          runSignIn},
         {"sign",
          "--entries FILE",
          "Prints the signing text and the sign of a request's key=value entries.",
          {{"--entries", "FILE", "one key=value entry a line"}},
          runSign}}};
    return command;
}
