#include "Commands.h"
#include "ToolSupport.h"

void runUpdate(const QStringList& words, const ToolContext& context) {
    const QString action = words.value(0);
    if (action == QLatin1String("run"))
        return runUpdateRun(words.mid(1), context);
    if (action == QLatin1String("picture"))
        return runUpdatePicture(words.mid(1), context);
    if (action == QLatin1String("swap-script"))
        return runUpdateSwapScript(words.mid(1), context);
    failUsage(action.isEmpty() ? QStringLiteral("update needs an action")
                               : QStringLiteral("unknown update action %1").arg(action));
}
