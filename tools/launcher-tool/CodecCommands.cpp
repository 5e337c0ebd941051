/*
 * Runs the string, env, launch-record, gate and cache subcommands, which translate between plain
 * text and the launcher's enciphered or encoded forms. The tables at the end pair an action's word
 * and options with a run function from the unnamed namespace. A run function checks its arguments,
 * takes its data from standard input, a file or the command line, hands it to the crypto, launch,
 * gate or localsettings code, and prints what comes back. Keys and alphabet come from the
 * ToolContext, so data made with other build settings will not decode. Failures leave through
 * failUsage or failInput, and the code after those calls relies on their not returning.
 */
#include "Commands.h"
#include "ToolSupport.h"
#include "crypto/CipherWrappers.h"
#include "gate/MessageCoder.h"
#include "launch/LaunchRecord.h"
#include "launch/ParamFile.h"
#include "localsettings/ServerListCache.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// The positional words an action takes, exactly `count` of them.
void expectPositionals(const Arguments& args, qsizetype count, const char* what) {
    // Extra words are refused as well as missing ones, so after this check positional[0] may be
    // read without a test when count is 1.
    if (args.positional.size() != count)
        failUsage(QStringLiteral("expected %1").arg(QLatin1String(what)));
}

// Checks the form of the text, not its content. "QUI=" passes; "QUI" matches the pattern but is
// refused because 3 % 4 is not 0. Empty text passes both tests. Blanks are not in the pattern, so
// callers trim first.
void requireBase64(const QString& text, const QString& what) {
    // Static, so the pattern is built on the first call and reused afterwards.
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
    if (!base64.match(text).hasMatch() || text.size() % 4 != 0)
        failInput(QStringLiteral("%1 is not Base64 text").arg(what));
}

// Settles the key for both encrypt and decrypt, from a named key of the build or from a password.
// Neither action takes positional words, so these are refused here too.
crypto::BlowfishKey stringKey(const Arguments& args, const ToolContext& context) {
    const QString keyOption = QStringLiteral("--key");
    const QString passwordOption = QStringLiteral("--password");
    expectPositionals(args, 0, "no arguments but options");
    // The two flags are equal when both options are given or neither is, so one comparison refuses
    // both cases.
    if (args.has(keyOption) == args.has(passwordOption))
        failUsage(QStringLiteral("give either --key NAME or --password TEXT"));

    if (args.has(keyOption)) {
        // An unknown name gives a null pointer, which has to be caught before the key is copied
        // out below.
        const crypto::BlowfishKey* named = context.keys.byName(args.value(keyOption));
        if (!named)
            failUsage(QStringLiteral("--key takes MasterKey, LaunchKey, SkinKey, ConfigOuterKey "
                                     "or ConfigInnerKey"));
        return *named;
    }
    // An option can be present with an empty value, which has() does not notice. The missing key
    // is what reveals it.
    const auto key = crypto::BlowfishKey::fromPassword(args.value(passwordOption));
    if (!key)
        failUsage(QStringLiteral("--password must not be empty"));
    return *key;
}

void runStringEncrypt(const Arguments& args, const ToolContext& context) {
    // The key is settled before standard input is read, so a wrong option fails at once instead of
    // after the user has typed a line.
    const crypto::BlowfishKey key = stringKey(args, context);
    // The line is enciphered without trimming, because blanks at its ends may be part of the text.
    printText(QString::fromLatin1(crypto::BlowfishEncryptString(readStandardInputLine(), key)));
}

void runStringDecrypt(const Arguments& args, const ToolContext& context) {
    const crypto::BlowfishKey key = stringKey(args, context);
    // Unlike the text to encipher, Base64 has no meaningful blanks at its ends, and requireBase64
    // would refuse them.
    const QString base64 = readStandardInputLine().trimmed();
    requireBase64(base64, QStringLiteral("standard input"));
    printText(crypto::BlowfishDecryptString(base64.toLatin1(), key));
}

void runEnvDecode(const Arguments& args, const ToolContext& context) {
    expectPositionals(args, 1, "one env.json file");
    // The result holds either the text or an error, so it must be tested before it is
    // dereferenced. The key is the one runEnvEncode writes with.
    const auto text = launch::ReadParamFile(args.positional[0], context.settings.ParamFileKey);
    if (!text)
        failInput(text.error());
    printText(*text);
}

void runEnvEncode(const Arguments& args, const ToolContext& context) {
    expectPositionals(args, 0, "no arguments but options");
    // Both options are demanded before the JSON is read, so a forgotten --output fails before any
    // file is touched.
    const QString jsonPath = args.required(QStringLiteral("--json"));
    const QString outputPath = args.required(QStringLiteral("--output"));
    // The JSON goes through envObjectFrom instead of being written as read, so the file holds what
    // that conversion makes of it.
    const auto written = launch::WriteParamFile(
        outputPath, launch::envObjectFrom(readJsonObject(jsonPath)), context.settings.ParamFileKey);
    if (!written)
        failInput(written.error());
}

// The record comes as a positional word, not from standard input. Its form is checked first, so
// text that is not Base64 gets its own message instead of a deciphering error.
void runLaunchRecordDecode(const Arguments& args, const ToolContext& context) {
    expectPositionals(args, 1, "one launch record");
    const QString text = args.positional[0].trimmed();
    requireBase64(text, QStringLiteral("the launch record"));
    const auto record = launch::DecryptLaunchRecord(text.toLatin1(), context.keys);
    if (!record)
        failInput(record.error());
    // The field table of LaunchRecord drives the output, so what is printed follows that table and
    // no names are repeated here.
    printJson(config::fieldsToJson(*record, launch::LaunchRecord::fields()));
}

void runGateText(const Arguments& args, const ToolContext& context) {
    expectPositionals(args, 1, "encode or decode");
    const gate::SixBitCodec codec(context.settings.GateAlphabet);
    const QString mode = args.positional[0];
    // Tested before standard input is read, so a mistyped word does not leave the tool waiting for
    // a line.
    if (mode != QLatin1String("encode") && mode != QLatin1String("decode"))
        failUsage(QStringLiteral("gate text takes encode or decode"));
    const QString input = readStandardInputLine();
    // Encoding keeps blanks at the ends as part of the text, while decoding trims them off.
    if (mode == QLatin1String("encode"))
        printText(QString::fromLatin1(codec.EncodeString(input)));
    else
        printText(codec.DecodeString(input.trimmed().toLatin1()));
}

// Decodes one header given as text, or encodes one from numeric options. The number of positional
// words differs between the two, so it is checked together with the mode instead of by
// expectPositionals.
void runGateHeader(const Arguments& args, const ToolContext& context) {
    const QString passwordOption = QStringLiteral("--password");
    const gate::SixBitCodec codec(context.settings.GateAlphabet);
    // The option's presence decides, not its content: an empty --password still replaces the
    // build's default.
    const QByteArray password = args.has(passwordOption) ? args.value(passwordOption).toUtf8()
                                                         : context.settings.GateDefaultPassword;
    const gate::MessageCoder coder(codec, password);
    // value(0) gives an empty string when there are no words, so a bare "gate header" reaches the
    // usage error below instead of an index out of range.
    const QString mode = args.positional.value(0);
    if (mode == QLatin1String("decode") && args.positional.size() == 2) {
        const QByteArray text = args.positional[1].toLatin1();
        // Characters are checked here so that the message can name the offending one. The '=' sign
        // is let through whether or not the alphabet holds it.
        for (char c : text)
            if (c != '=' && !context.settings.GateAlphabet.contains(c))
                failInput(QStringLiteral("the header text has '%1', which is not in the gate "
                                         "alphabet")
                              .arg(QLatin1Char(c)));
        printJson(config::fieldsToJson(coder.DecodeMessage(text), gate::MessageHeader::fields()));
    } else if (mode == QLatin1String("encode") && args.positional.size() == 1) {
        // The integer calls below fall back to 0, so without these two lines a missing --recog or
        // --ident would silently be encoded as 0. The other three fields may be left out and are
        // then 0.
        args.required(QStringLiteral("--recog"));
        args.required(QStringLiteral("--ident"));
        gate::MessageHeader message;
        message.Recog =
            static_cast<qint32>(args.integer(QStringLiteral("--recog"), INT32_MIN, INT32_MAX, 0));
        // The bounds match the field's width, which keeps the cast lossless; without them 65536
        // would become 0.
        message.Ident = static_cast<quint16>(args.integer(QStringLiteral("--ident"), 0, 65535, 0));
        message.Param = static_cast<quint16>(args.integer(QStringLiteral("--param"), 0, 65535, 0));
        message.Tag = static_cast<quint16>(args.integer(QStringLiteral("--tag"), 0, 65535, 0));
        message.Series =
            static_cast<quint16>(args.integer(QStringLiteral("--series"), 0, 65535, 0));
        printText(QString::fromLatin1(coder.EncodeMessage(message)));
    } else {
        failUsage(QStringLiteral("gate header takes decode TEXT or encode --recog N --ident N"));
    }
}

// Refuses positional words on behalf of runGateProbe, which does not look at them itself.
void runProbe(const Arguments& args, const ToolContext& context) {
    expectPositionals(args, 0, "no arguments but options");
    runGateProbe(args, context);
}

void runCacheDecode(const Arguments& args, const ToolContext& context) {
    expectPositionals(args, 1, "one cache file");
    const QString path = args.positional[0];
    const QString list = localsettings::decodeServerListCache(readFile(path), context.keys);
    // A wrong key or a damaged file shows only in what the text deciphers to.
    QJsonParseError error{};
    // The parsed document is dropped because only the error matters. What gets printed is the
    // deciphered text itself, so its layout is kept.
    QJsonDocument::fromJson(list.toUtf8(), &error);
    if (list.isEmpty() || error.error != QJsonParseError::NoError)
        failInput(QStringLiteral("%1 does not decipher to a server list").arg(path));
    printText(list);
}

} // namespace

// The table is a function-local static, so the returned reference and the addresses of its actions
// stay valid after the call. The help code depends on that, since it picks an action by address.
const Subcommand& stringCommand() {
    // Both actions take the same two options, so these are defined once and copied into each list.
    // Their names must match the strings stringKey looks up.
    static const Option key{"--key", "NAME",
                            "one of the build's keys: MasterKey, LaunchKey, SkinKey, "
                            "ConfigOuterKey or ConfigInnerKey"};
    static const Option password{"--password", "TEXT", "a password of your own"};
    static const Subcommand command{
        "string",
        "encipher or decipher a text with the launcher's Blowfish construction",
        {{"encrypt",
          "(--key NAME | --password TEXT) < text",
          "Enciphers standard input and prints the Base64 text.",
          {key, password},
          runStringEncrypt},
         {"decrypt",
          "(--key NAME | --password TEXT) < base64",
          "Deciphers the Base64 text on standard input.",
          {key, password},
          runStringDecrypt}}};
    return command;
}

const Subcommand& envCommand() {
    // The option names listed for encode must stay the same as the strings runEnvEncode asks for.
    static const Subcommand command{
        "env",
        "read or write the game client's parameter file (env.json)",
        {{"decode", "FILE", "Prints the text of an enciphered env.json.", {}, runEnvDecode},
         {"encode",
          "--json FILE --output OUT",
          "Enciphers a JSON object as the launcher writes env.json.",
          {{"--json", "FILE", "the parameters as a JSON object"},
           {"--output", "OUT", "the env.json to write"}},
          runEnvEncode}}};
    return command;
}

const Subcommand& launchRecordCommand() {
    static const Subcommand command{
        "launch-record",
        "decode the launch record the game client is started with",
        {{"decode",
          "BASE64",
          "Prints the fields of the launch record on a game client's command line.",
          {},
          runLaunchRecordDecode}}};
    return command;
}

const Subcommand& gateCommand() {
    static const Subcommand command{
        "gate",
        "encode and decode the login gate's texts and headers; probe a gate",
        {{"header",
          "decode TEXT | encode --recog N --ident N [--param N --tag N --series N] "
          "[--password P]",
          "Decodes or encodes an enciphered message header.",
          {{"--password", "P", "the message coder's password (default: the build's)"},
           {"--recog", "N", "Recog (32-bit)"},
           {"--ident", "N", "Ident (0-65535)"},
           {"--param", "N", "Param (0-65535)"},
           {"--tag", "N", "Tag (0-65535)"},
           {"--series", "N", "Series (0-65535)"}},
          runGateHeader},
         {"text",
          "encode|decode < text",
          "Encodes or decodes the gate's 6-bit text form.",
          {},
          runGateText},
         {"probe",
          "--host H --port P [--key KEYTEXT] [--timeout-ms N]",
          "Connects to a login gate as the launcher does, answers its token and prints what "
          "happened; exits 1 when it could not connect.",
          {{"--host", "H", "the gate's address"},
           {"--port", "P", "the gate's port"},
           {"--key", "KEYTEXT", "the server's key text from the server list"},
           {"--timeout-ms", "N", "how long to listen (default 5000)"}},
          runProbe}}};
    return command;
}

const Subcommand& cacheCommand() {
    // There is a single action, but it has a name, so takesAction() is true and the word "decode"
    // belongs on the command line.
    static const Subcommand command{
        "cache",
        "decode the launcher's cached server list",
        {{"decode", "FILE", "Prints the server list a cache file holds.", {}, runCacheDecode}}};
    return command;
}
