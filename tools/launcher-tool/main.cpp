#include "Commands.h"
#include "ToolSupport.h"
#include "net/HttpClient.h"
#include "os/AnsiCodec.h"
#include "os/StandardStreams.h"

#include <QApplication>
#include <QCoreApplication>
#include <functional>
#include <memory>

namespace {

struct Subcommand {
    const char* name;
    void (*run)(const QStringList&, const ToolContext&);
    const char* usage;
};

const Subcommand kSubcommands[] = {
    {"pack", runPack,
     "pack --launcher IN --config CONFIG.json [--skin SKIN.bin] [--first-aid-32 ZIP] "
     "[--first-aid-64 ZIP] [--update-key BASE64 [--update-serial N]] --output OUT"},
    {"inspect", runInspect, "inspect FILE"},
    {"string", runString, "string encrypt|decrypt (--key NAME | --password TEXT)  < text"},
    {"env", runEnv, "env decode FILE | env encode --json FILE --output OUT"},
    {"launch-record", runLaunchRecord, "launch-record decode BASE64"},
    {"gate", runGate,
     "gate header decode TEXT [--password P] | gate header encode --recog N --ident N "
     "[--param N --tag N --series N] [--password P] | gate text encode|decode  < text | gate probe "
     "--host H --port P [--key KEYTEXT] [--timeout-ms N]"},
    {"cache", runCache, "cache decode FILE"},
    {"catalogue", runCatalogue, "catalogue fetch --config CONFIG.json [--settings-dir DIR]"},
    {"download", runDownload,
     "download --config CONFIG.json --game-dir DIR [--first-aid --launcher PACKED_EXE] "
     "[--settings-dir DIR] [--update-key BASE64 [--update-serial N]]"},
    {"version-info", runVersionInfo, "version-info FILE"},
    {"skin", runSkin,
     "skin compile TEXT --output SKIN.bin | skin decompile SKIN.bin | skin render (--skin SKIN.bin "
     "| "
     "--launcher PACKED_EXE) --output OUT.png [--tree] [--scale 1-4]"},
    {"platform", runPlatform,
     "platform sign-in --config CONFIG.json --account A --password-stdin [--sms] [--base-url URL]  "
     "< "
     "password | platform sign --entries FILE"},
    {"update", runUpdate,
     "update swap-script --platform windows|posix --running P --old P --new P [--pair DEST SRC]... "
     "[--extract DIR] [--temp DIR] [--pid N] [--log FILE] [--build MD5] | update run --items "
     "ITEMS.json --home DIR [--resource-path DIR] --category system|background [--update-key "
     "BASE64 [--update-serial N]] | update picture FILE.bmp"},
    {"key", runKey, "key new --out FILE | key public --key FILE"},
    {"sign", runSign, "sign updates --key FILE --in UPDATES.json"},
    {"digest", runDigest, "digest FILE"},
};

void printUsage(const Subcommand* only) {
    bool first = true;
    for (const Subcommand& command : kSubcommands) {
        if (only && only != &command)
            continue;
        printError(QString::fromLatin1(first ? "usage: launcher-tool " : "       launcher-tool ") +
                   QString::fromLatin1(command.usage));
        first = false;
    }
}

// The tool says what went wrong in one line of its own; Qt's notes about the
// environment (no XDG_RUNTIME_DIR, fonts) would only add lines, so only its
// critical messages get through.
void qtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        printError(message);
}

} // namespace

int main(int argc, char** argv) {
    os::useBinaryStandardStreams();
    qInstallMessageHandler(qtMessage);
    // Rendering a skin needs widgets, which draw offscreen here.
    const bool rendering =
        argc > 2 && qstrcmp(argv[1], "skin") == 0 && qstrcmp(argv[2], "render") == 0;
    std::unique_ptr<QCoreApplication> application;
    if (rendering) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication& app = *application;
    const config::BuildSettings& settings = config::BuildSettings::compiledIn();
    os::setAnsiCodePage(settings.AnsiCodePage);
    net::HttpClient http;
    const ToolContext context{settings, config::KeyRing(settings), http};

    const QStringList words = app.arguments().mid(1);
    const Subcommand* chosen = nullptr;
    for (const Subcommand& command : kSubcommands)
        if (!words.isEmpty() && words.constFirst() == QLatin1String(command.name))
            chosen = &command;
    if (!chosen) {
        printError(
            words.isEmpty()
                ? QStringLiteral("launcher-tool: a subcommand is required")
                : QStringLiteral("launcher-tool: unknown subcommand %1").arg(words.constFirst()));
        printUsage(nullptr);
        return ToolError::Usage;
    }
    try {
        chosen->run(words.mid(1), context);
    } catch (const ToolError& error) {
        printError(QStringLiteral("launcher-tool %1: %2")
                       .arg(QString::fromLatin1(chosen->name), error.message));
        if (error.kind == ToolError::Usage)
            printUsage(chosen);
        return error.kind;
    }
    return 0;
}
