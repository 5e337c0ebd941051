#pragma once

#include "base/Result.h"

#include <QString>
#include <QStringList>

namespace update {

// What the script that swaps in a new launcher works on.
struct SwapScriptInputs {
    QString runningFile; // full path of the running executable
    QString oldFile;     // the launcher's folder and the running executable's name
    QString newLauncher; // the launcher's folder and the new launcher's name
    QStringList destinations;
    QStringList sources;   // one for each destination, in the same order
    QString extractFolder; // where an archive was unpacked, or the download's folder
};

// One-second retries a script allows in all (waiting for the launcher to end,
// deleting and moving files) before it gives up.
inline constexpr int kSwapScriptTries = 60;

// Where the script runs and what it does when it cannot finish.
struct SwapScriptContext {
    QString tempFolder;          // the user's temporary folder
    qint64 runningProcessId = 0; // the launcher the script waits for (POSIX)
    QString giveUpLog;           // a script that gives up appends one line here
    int tries = kSwapScriptTries;
};

// A name that could change what a script line does: quotes, %, !, &, |, <,
// >, ^, control characters. Empty when every name can be written.
QString unsafeScriptName(const SwapScriptInputs& inputs, const SwapScriptContext& context);

// The batch script, lines ended by CR LF. Fails on an unsafe name or on
// destinations and sources of different counts.
base::Result<QString> windowsSwapScript(const SwapScriptInputs& inputs,
                                        const SwapScriptContext& context);
// The same steps as a /bin/sh script that first waits for the running
// launcher's process to end.
base::Result<QString> posixSwapScript(const SwapScriptInputs& inputs,
                                      const SwapScriptContext& context);

} // namespace update
