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

// The one positional word that picks what a subcommand does.
QString action(const Arguments& args, const QStringList& allowed, qsizetype positionals = 1) {
    if (args.positional.isEmpty() || !allowed.contains(args.positional.constFirst()))
        failUsage(QStringLiteral("expected %1").arg(allowed.join(QStringLiteral(" or "))));
    if (args.positional.size() != positionals)
        failUsage(QStringLiteral("unexpected or missing arguments after %1")
                      .arg(args.positional.constFirst()));
    return args.positional.constFirst();
}

void requireBase64(const QString& text, const QString& what) {
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
    if (!base64.match(text).hasMatch() || text.size() % 4 != 0)
        failInput(QStringLiteral("%1 is not Base64 text").arg(what));
}

} // namespace

void runString(const QStringList& words, const ToolContext& context) {
    const QString keyOption = QStringLiteral("--key");
    const QString passwordOption = QStringLiteral("--password");
    const Arguments args(words, {keyOption, passwordOption});
    const QString mode = action(args, {QStringLiteral("encrypt"), QStringLiteral("decrypt")});
    if (args.has(keyOption) == args.has(passwordOption))
        failUsage(QStringLiteral("give either --key NAME or --password TEXT"));

    std::optional<crypto::BlowfishKey> key;
    if (args.has(keyOption)) {
        const crypto::BlowfishKey* named = context.keys.byName(args.value(keyOption));
        if (!named)
            failUsage(QStringLiteral("--key takes MasterKey, LaunchKey, SkinKey, ConfigOuterKey "
                                     "or ConfigInnerKey"));
        key = *named;
    } else {
        key = crypto::BlowfishKey::fromPassword(args.value(passwordOption));
        if (!key)
            failUsage(QStringLiteral("--password must not be empty"));
    }

    const QString input = readStandardInputLine();
    if (mode == QLatin1String("encrypt")) {
        printText(QString::fromLatin1(crypto::BlowfishEncryptString(input, *key)));
        return;
    }
    const QString base64 = input.trimmed();
    requireBase64(base64, QStringLiteral("standard input"));
    printText(crypto::BlowfishDecryptString(base64.toLatin1(), *key));
}

void runEnv(const QStringList& words, const ToolContext& context) {
    const QString jsonOption = QStringLiteral("--json");
    const QString outputOption = QStringLiteral("--output");
    const Arguments args(words, {jsonOption, outputOption});
    const bool decode =
        !args.positional.isEmpty() && args.positional.constFirst() == QLatin1String("decode");
    const QString mode =
        action(args, {QStringLiteral("decode"), QStringLiteral("encode")}, decode ? 2 : 1);
    if (mode == QLatin1String("decode")) {
        const auto text = launch::ReadParamFile(args.positional[1], context.settings.ParamFileKey);
        if (!text)
            failInput(text.error());
        printText(*text);
        return;
    }
    const QString jsonPath = args.required(jsonOption);
    const QString outputPath = args.required(outputOption);
    const auto written = launch::WriteParamFile(
        outputPath, launch::envObjectFrom(readJsonObject(jsonPath)), context.settings.ParamFileKey);
    if (!written)
        failInput(written.error());
}

void runLaunchRecord(const QStringList& words, const ToolContext& context) {
    const Arguments args(words, {});
    action(args, {QStringLiteral("decode")}, 2);
    const QString text = args.positional[1].trimmed();
    requireBase64(text, QStringLiteral("the launch record"));
    const auto record = launch::DecryptLaunchRecord(text.toLatin1(), context.keys);
    if (!record)
        failInput(record.error());
    printJson(config::fieldsToJson(*record, launch::LaunchRecord::fields()));
}

void runGate(const QStringList& words, const ToolContext& context) {
    if (!words.isEmpty() && words.constFirst() == QLatin1String("probe")) {
        const Arguments probe(words.mid(1),
                              {QStringLiteral("--host"), QStringLiteral("--port"),
                               QStringLiteral("--key"), QStringLiteral("--timeout-ms")});
        if (!probe.positional.isEmpty())
            failUsage(QStringLiteral("unexpected %1").arg(probe.positional.constFirst()));
        runGateProbe(probe, context);
        return;
    }
    const QString passwordOption = QStringLiteral("--password");
    const Arguments args(words, {passwordOption, QStringLiteral("--recog"),
                                 QStringLiteral("--ident"), QStringLiteral("--param"),
                                 QStringLiteral("--tag"), QStringLiteral("--series")});
    const gate::SixBitCodec codec(context.settings.GateAlphabet);
    const QString part =
        action(args, {QStringLiteral("header"), QStringLiteral("text"), QStringLiteral("probe")},
               args.positional.size());

    if (part == QLatin1String("text")) {
        if (args.positional.size() != 2)
            failUsage(QStringLiteral("gate text takes encode or decode"));
        const QString mode = args.positional[1];
        const QString input = readStandardInputLine();
        if (mode == QLatin1String("encode"))
            printText(QString::fromLatin1(codec.EncodeString(input)));
        else if (mode == QLatin1String("decode"))
            printText(codec.DecodeString(input.trimmed().toLatin1()));
        else
            failUsage(QStringLiteral("gate text takes encode or decode"));
        return;
    }

    const QByteArray password = args.has(passwordOption) ? args.value(passwordOption).toUtf8()
                                                         : context.settings.GateDefaultPassword;
    const gate::MessageCoder coder(codec, password);
    const QString mode = args.positional.value(1);
    if (mode == QLatin1String("decode") && args.positional.size() == 3) {
        const QByteArray text = args.positional[2].toLatin1();
        for (char c : text)
            if (c != '=' && !context.settings.GateAlphabet.contains(c))
                failInput(QStringLiteral("the header text has '%1', which is not in the gate "
                                         "alphabet")
                              .arg(QLatin1Char(c)));
        printJson(config::fieldsToJson(coder.DecodeMessage(text), gate::MessageHeader::fields()));
    } else if (mode == QLatin1String("encode") && args.positional.size() == 2) {
        args.required(QStringLiteral("--recog"));
        args.required(QStringLiteral("--ident"));
        gate::MessageHeader message;
        message.Recog =
            static_cast<qint32>(args.integer(QStringLiteral("--recog"), INT32_MIN, INT32_MAX, 0));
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

void runCache(const QStringList& words, const ToolContext& context) {
    const Arguments args(words, {});
    action(args, {QStringLiteral("decode")}, 2);
    const QString path = args.positional[1];
    const QString list = localsettings::decodeServerListCache(readFile(path), context.keys);
    // A wrong key or a damaged file shows only in what the text deciphers to.
    QJsonParseError error{};
    QJsonDocument::fromJson(list.toUtf8(), &error);
    if (list.isEmpty() || error.error != QJsonParseError::NoError)
        failInput(QStringLiteral("%1 does not decipher to a server list").arg(path));
    printText(list);
}
