#pragma once

#include "base/Result.h"

#include <QString>
#include <QStringList>

namespace update {

// What the script that swaps in a new launcher, or starts a relocated copy,
// works on.
struct SwapScriptInputs {
    QString runningFile; // full path of the running executable
    QString oldFile;     // the launcher's folder and the running executable's name
    QString newLauncher; // the launcher's folder and the new launcher's name
    QStringList destinations;
    QStringList sources;   // one for each destination, in the same order
    QString extractFolder; // where an archive was unpacked, or the download's folder
    // The new launcher's MD5, for a self-update: the running launcher is then
    // kept as previousLauncherPath(newLauncher) until the new one is in place
    // and has finished its start-up check once, and put back when either
    // fails. Empty for a relocation, which replaces nothing and only starts
    // the copy.
    QString newBuild;
};

// One-second retries a script allows in all (waiting for the launcher to end,
// deleting and moving files) before it gives up on a step; putting the
// previous launcher back has as many of its own.
inline constexpr int kSwapScriptTries = 60;

// Where the script runs and what it does when it cannot finish.
struct SwapScriptContext {
    QString tempFolder;          // the user's temporary folder
    qint64 runningProcessId = 0; // the launcher the script waits for (POSIX)
    QString giveUpLog;           // a step that gives up appends one line here
    int tries = kSwapScriptTries;
};

// Where a self-update keeps the launcher it replaced, beside the new one.
QString previousLauncherPath(const QString& launcherPath);
// Where a script that put a launcher back after the new build failed writes
// that build's MD5 and exit status, for the launcher it put back.
QString failedBuildNotePath(const QString& launcherPath);

enum class ScriptForm { Batch, Shell };
#ifdef Q_OS_WIN
inline constexpr ScriptForm kNativeScriptForm = ScriptForm::Batch;
#else
inline constexpr ScriptForm kNativeScriptForm = ScriptForm::Shell;
#endif

// A name the script form cannot quote so that it stays one plain name: in a
// batch script a double quote or a control character (inside double quotes
// everything else is literal, "%" written twice), in a shell script a NUL.
// Empty when every name can be written.
QString unquotableName(const SwapScriptInputs& inputs, const SwapScriptContext& context,
                       ScriptForm form);

// The batch script, lines ended by CR LF. Fails on a name it cannot quote,
// on destinations and sources of different counts, and on a self-update
// without a running file or a relocation that would replace files.
base::Result<QString> windowsSwapScript(const SwapScriptInputs& inputs,
                                        const SwapScriptContext& context);
// The same steps as a /bin/sh script that first waits for the running
// launcher's process to end.
base::Result<QString> posixSwapScript(const SwapScriptInputs& inputs,
                                      const SwapScriptContext& context);

} // namespace update
