/*
 * Prints the script that puts a new launcher in place, without running it. The options fill two
 * structures, one for the files involved and one for the script's surroundings, and --platform
 * rather than the system the tool runs on picks the generator that turns them into text.
 */
#include "Commands.h"
#include "ToolSupport.h"
#include "os/StateFolder.h"
#include "os/TempFolder.h"
#include "update/SwapScript.h"

#include <cstdio>

void runUpdateSwapScript(const Arguments& args, const ToolContext&) {
    update::SwapScriptInputs inputs;
    const QStringList pairs = args.words(QStringLiteral("--pair"));
    // words() gives the pairs as one flat list: "--pair D1 S1 --pair D2 S2" arrives as D1, S1, D2,
    // S2. A destination and its source therefore share an index in the two lists.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        inputs.destinations << pairs[i];
        inputs.sources << pairs[i + 1];
    }
    if (!args.positional.isEmpty())
        failUsage(QStringLiteral("unexpected %1").arg(args.positional.constFirst()));
    const QString platform = args.required(QStringLiteral("--platform"));
    if (platform != QLatin1String("windows") && platform != QLatin1String("posix"))
        failUsage(QStringLiteral("--platform is windows or posix"));
    inputs.runningFile = args.required(QStringLiteral("--running"));
    inputs.oldFile = args.required(QStringLiteral("--old"));
    inputs.newLauncher = args.required(QStringLiteral("--new"));
    inputs.extractFolder = args.value(QStringLiteral("--extract"));
    // A self-update's script; without it, a relocation's.
    inputs.newBuild = args.value(QStringLiteral("--build"));

    update::SwapScriptContext context;
    context.tempFolder = args.has(QStringLiteral("--temp")) ? args.value(QStringLiteral("--temp"))
                                                            : os::tempFolder();
    // Without --pid the value is 0, which lies outside the accepted range and so cannot be
    // confused with a given process.
    context.runningProcessId = args.integer(QStringLiteral("--pid"), 1, INT32_MAX, 0);
    context.giveUpLog =
        args.has(QStringLiteral("--log"))
            ? args.value(QStringLiteral("--log"))
            : os::stateFolder(QStringLiteral("game-launcher")) + QStringLiteral("self-update.log");

    const auto text = platform == QLatin1String("windows")
                          ? update::windowsSwapScript(inputs, context)
                          : update::posixSwapScript(inputs, context);
    if (!text)
        failInput(text.error());
    // As it stands, CR LF included.
    const QByteArray bytes = text->toUtf8();
    // Written directly because printText would add a line break to the script.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}
