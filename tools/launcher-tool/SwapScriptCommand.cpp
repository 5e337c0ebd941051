#include "Commands.h"
#include "ToolSupport.h"
#include "os/StateFolder.h"
#include "os/TempFolder.h"
#include "update/SwapScript.h"

#include <cstdio>

namespace {

// "--pair DEST SRC" may repeat and takes two values, so it is taken out
// before the other options are read.
QStringList takePairs(QStringList words, QStringList& destinations, QStringList& sources) {
    for (qsizetype i = 0; i < words.size();) {
        if (words[i] != QLatin1String("--pair")) {
            ++i;
            continue;
        }
        if (i + 2 >= words.size())
            failUsage(QStringLiteral("--pair needs a destination and a source"));
        destinations << words[i + 1];
        sources << words[i + 2];
        words.remove(i, 3);
    }
    return words;
}

} // namespace

void runUpdateSwapScript(const QStringList& words, const ToolContext&) {
    update::SwapScriptInputs inputs;
    const Arguments args(
        takePairs(words, inputs.destinations, inputs.sources),
        {QStringLiteral("--platform"), QStringLiteral("--running"), QStringLiteral("--old"),
         QStringLiteral("--new"), QStringLiteral("--extract"), QStringLiteral("--temp"),
         QStringLiteral("--pid"), QStringLiteral("--log"), QStringLiteral("--build")});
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
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}
