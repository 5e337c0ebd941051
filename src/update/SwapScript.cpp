#include "update/SwapScript.h"

#include <QRegularExpression>
#include <algorithm>

namespace update {

QString previousLauncherPath(const QString& launcherPath) {
    return launcherPath + QStringLiteral(".previous");
}

QString failedBuildNotePath(const QString& launcherPath) {
    return launcherPath + QStringLiteral(".failed");
}

namespace {

const QString kCannotReplace = QStringLiteral("登陆器更新失败，无法替换 ");
const QString kCannotKeep = QStringLiteral("登陆器更新失败，无法保留 ");
const QString kCannotRestore = QStringLiteral("登陆器更新失败，无法恢复 ");
const QString kCannotRemove = QStringLiteral("登陆器转移时无法删除 ");

bool batchCannotQuote(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('"');
}

bool shellCannotQuote(QChar c) {
    return c.isNull();
}

QString withTrailing(const QString& folder, QChar separator) {
    return folder.endsWith(separator) ? folder : folder + separator;
}

// Block 5 runs only for a folder of its own: without an archive the
// "unpacking" folder is the temporary folder itself.
bool removesExtractFolder(const SwapScriptInputs& inputs, const SwapScriptContext& context,
                          QChar separator) {
    return !inputs.extractFolder.isEmpty() && withTrailing(inputs.extractFolder, separator) !=
                                                  withTrailing(context.tempFolder, separator);
}

bool sameFile(const QString& a, const QString& b, ScriptForm form) {
    return a.compare(b, form == ScriptForm::Batch ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

base::Status checkInputs(const SwapScriptInputs& inputs, const SwapScriptContext& context,
                         ScriptForm form) {
    using S = base::Status;
    if (inputs.destinations.size() != inputs.sources.size())
        return S::failure(QStringLiteral("%1 个目标文件与 %2 个源文件不对应")
                              .arg(inputs.destinations.size())
                              .arg(inputs.sources.size()));
    const QString unquotable = unquotableName(inputs, context, form);
    if (!unquotable.isEmpty())
        return S::failure(QStringLiteral("文件名无法写入脚本: ") + unquotable);
    static const QRegularExpression digest(QStringLiteral("^[0-9A-Fa-f]*$"));
    if (!digest.match(inputs.newBuild).hasMatch())
        return S::failure(QStringLiteral("新登陆器的 MD5 不是十六进制数: ") + inputs.newBuild);
    if (!inputs.newBuild.isEmpty() && inputs.runningFile.isEmpty())
        return S::failure(QStringLiteral("更新登陆器需要正在运行的登陆器"));
    if (inputs.newBuild.isEmpty() && !inputs.destinations.isEmpty())
        return S::failure(QStringLiteral("替换文件需要新登陆器的 MD5"));
    return base::success();
}

// Inside double quotes a batch line takes every character as it is but "%",
// which starts a variable unless doubled.
QString batchQuoted(QString name) {
    name.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Inside single quotes the shell expands nothing; a quote of the name's own
// ends them, is written escaped and opens them again.
QString shellQuoted(QString name) {
    name.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

// A batch script built step by step. Names are never handed to a
// subroutine: `call` would expand their "%" a second time.
class BatchScript {
public:
    explicit BatchScript(const SwapScriptContext& context) : m_context(context) {
        // "!" is an ordinary character only while delayed expansion is off,
        // whatever the user's command processor settings say.
        m_lines << QStringLiteral("@echo off") << QStringLiteral("setlocal DisableDelayedExpansion")
                << QStringLiteral("set SwapTries=0");
    }

    void add(const QString& line) { m_lines << line; }

    // `action` is retried a second apart until `done` holds. When the tries
    // are used up, a line naming `file` goes to the give-up log and the
    // script goes on at `onFailure`.
    void retried(const QString& label, const QString& action, const QString& done,
                 const QString& message, const QString& file, const QString& onFailure) {
        m_lines
            << QLatin1Char(':') + label << action
            << QStringLiteral("if %1 goto %2Done").arg(done, label)
            << QStringLiteral("call :SwapWait")
            << QStringLiteral("if %SwapTries% GEQ %1 goto %2Failed").arg(m_context.tries).arg(label)
            << QStringLiteral("goto ") + label
            << QLatin1Char(':') + label + QStringLiteral("Failed")
            << QStringLiteral(">>%1 echo %date% %time% %2%3")
                   .arg(batchQuoted(m_context.giveUpLog), message, batchQuoted(file))
            << QStringLiteral("goto ") + onFailure
            << QLatin1Char(':') + label + QStringLiteral("Done");
    }
    void deleted(const QString& label, const QString& file, const QString& message,
                 const QString& onFailure) {
        retried(label, QStringLiteral("del ") + batchQuoted(file),
                QStringLiteral("not exist ") + batchQuoted(file), message, file, onFailure);
    }
    void moved(const QString& label, const QString& source, const QString& destination,
               const QString& message, const QString& onFailure) {
        // A source that is not there has not been moved.
        retried(label,
                QStringLiteral("move /y %1 %2").arg(batchQuoted(source), batchQuoted(destination)),
                QStringLiteral("not exist %1 if exist %2")
                    .arg(batchQuoted(source), batchQuoted(destination)),
                message, destination, onFailure);
    }

    QString text() {
        // The script deletes itself on its last line; %~f0 is its full path.
        m_lines << QStringLiteral(":SwapDone") << QStringLiteral("del \"%~f0\" & exit")
                << QStringLiteral(":SwapWait") << QStringLiteral("set /a SwapTries+=1")
                << QStringLiteral("ping -n 2 127.0.0.1 >nul") << QStringLiteral("goto :eof");
        return m_lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }

private:
    const SwapScriptContext& m_context;
    QStringList m_lines;
};

// Started at normal priority: the script itself runs at idle priority, and
// what a process starts inherits that class unless told otherwise.
QString batchStart(const QString& launcher, bool wait = false) {
    return QStringLiteral("start \"\" /normal %1%2")
        .arg(wait ? QStringLiteral("/wait ") : QString(), batchQuoted(launcher));
}

void removeExtractFolder(BatchScript& script, const SwapScriptInputs& inputs,
                         const SwapScriptContext& context) {
    if (removesExtractFolder(inputs, context, QLatin1Char('\\')))
        script.add(QStringLiteral("rd/s/q ") +
                   batchQuoted(withTrailing(inputs.extractFolder, QLatin1Char('\\'))));
}

// The running launcher is copied aside first: Windows lets a running program
// be renamed, but not deleted, so the delete is what waits for it to end.
QString windowsSelfUpdate(const SwapScriptInputs& inputs, const SwapScriptContext& context) {
    const QString& running = inputs.runningFile;
    const QString previous = previousLauncherPath(inputs.newLauncher);
    BatchScript script(context);
    script.retried(
        QStringLiteral("KeepOld"),
        QStringLiteral("copy /b /y %1 %2 >nul").arg(batchQuoted(running), batchQuoted(previous)),
        QStringLiteral("not errorlevel 1"), kCannotKeep, running, QStringLiteral("StartOld"));
    script.deleted(QStringLiteral("DelMySelf"), running, kCannotReplace,
                   QStringLiteral("DropPrevious"));
    if (!inputs.oldFile.isEmpty())
        script.deleted(QStringLiteral("DelMyOldExe"), inputs.oldFile, kCannotReplace,
                       QStringLiteral("Restore"));
    for (qsizetype i = 0; i < inputs.destinations.size(); ++i)
        script.deleted(QStringLiteral("DeleteDest%1").arg(i), inputs.destinations[i],
                       kCannotReplace, QStringLiteral("Restore"));
    for (qsizetype i = 0; i < inputs.sources.size(); ++i)
        script.moved(QStringLiteral("moveFile%1").arg(i), inputs.sources[i], inputs.destinations[i],
                     kCannotReplace, QStringLiteral("Restore"));
    removeExtractFolder(script, inputs, context);

    // The new launcher removes the previous one once its start-up check has
    // finished; one that failed before that gives way to it.
    script.add(batchStart(inputs.newLauncher, true));
    script.add(QStringLiteral("set SwapStatus=%errorlevel%"));
    script.add(QStringLiteral("if %SwapStatus% EQU 0 goto SwapDone"));
    script.add(QStringLiteral("if not exist %1 goto SwapDone").arg(batchQuoted(previous)));
    script.add(QStringLiteral(">%1 echo %2 %SwapStatus%")
                   .arg(batchQuoted(failedBuildNotePath(running)), inputs.newBuild));
    script.add(QStringLiteral("goto Restore"));

    script.add(QStringLiteral(":DropPrevious"));
    script.add(QStringLiteral("del ") + batchQuoted(previous));
    script.add(QStringLiteral(":StartOld"));
    script.add(batchStart(running));
    script.add(QStringLiteral("goto SwapDone"));

    script.add(QStringLiteral(":Restore"));
    script.add(QStringLiteral("set SwapTries=0"));
    script.moved(QStringLiteral("RestoreOld"), previous, running, kCannotRestore,
                 QStringLiteral("RestoreFailed"));
    if (!sameFile(inputs.newLauncher, running, ScriptForm::Batch))
        script.add(QStringLiteral("del ") + batchQuoted(inputs.newLauncher));
    script.add(QStringLiteral("goto StartOld"));
    // Only a file named like a program can be started from here.
    script.add(QStringLiteral(":RestoreFailed"));
    script.add(QStringLiteral("if exist %1 %2")
                   .arg(batchQuoted(inputs.newLauncher), batchStart(inputs.newLauncher)));
    script.add(QStringLiteral("goto SwapDone"));
    return script.text();
}

// The copy starts whether or not the old file could be deleted.
QString windowsRelocation(const SwapScriptInputs& inputs, const SwapScriptContext& context) {
    BatchScript script(context);
    if (!inputs.runningFile.isEmpty())
        script.deleted(QStringLiteral("DelMySelf"), inputs.runningFile, kCannotRemove,
                       QStringLiteral("StartNew"));
    if (!inputs.oldFile.isEmpty())
        script.deleted(QStringLiteral("DelMyOldExe"), inputs.oldFile, kCannotRemove,
                       QStringLiteral("StartNew"));
    removeExtractFolder(script, inputs, context);
    script.add(QStringLiteral(":StartNew"));
    script.add(batchStart(inputs.newLauncher));
    return script.text();
}

// What every shell script begins with. sh has the script open: removing its
// file at once leaves nothing behind however the script ends.
QStringList shellPrelude(const SwapScriptContext& context) {
    return {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("rm -f \"$0\""),
        QStringLiteral("log=") + shellQuoted(context.giveUpLog),
        QStringLiteral("tries=0"),
        QStringLiteral("say() {"),
        QStringLiteral("    mkdir -p \"${log%/*}\""),
        QStringLiteral("    printf '%s %s\\n' \"$(date '+%Y-%m-%d %H:%M:%S')\" \"$1\" >>\"$log\""),
        QStringLiteral("}"),
        // One more try a second later; false once the tries are used up.
        QStringLiteral("retry() {"),
        QStringLiteral("    tries=$((tries + 1))"),
        QStringLiteral("    [ \"$tries\" -lt %1 ] || return 1").arg(context.tries),
        QStringLiteral("    sleep 1"),
        QStringLiteral("}"),
        // A process that has ended but is not yet reaped still answers kill -0.
        QStringLiteral("running() {"),
        QStringLiteral("    kill -0 \"$1\" 2>/dev/null || return 1"),
        QStringLiteral("    [ -r \"/proc/$1/stat\" ] || return 0"),
        QStringLiteral("    [ \"$(sed 's/^.*) //' \"/proc/$1/stat\" | cut -c1)\" != Z ]"),
        QStringLiteral("}"),
        QStringLiteral("remove() {"),
        QStringLiteral("    until rm -f \"$1\"; do retry || return 1; done"),
        QStringLiteral("}"),
        QStringLiteral("move() {"),
        QStringLiteral("    until mv -f \"$1\" \"$2\"; do retry || return 1; done"),
        QStringLiteral("}"),
    };
}

QString shellSay(const QString& message, const QString& file) {
    return QStringLiteral("say \"%1\"%2").arg(message, shellQuoted(file));
}

// Started on its own: the script does not wait for it.
QString shellStart(const QString& launcher) {
    return shellQuoted(launcher) + QStringLiteral(" </dev/null >/dev/null 2>&1 &");
}

QString waitForLauncher(const SwapScriptContext& context, const QString& onGivingUp) {
    return QStringLiteral("while running %1; do retry || { %2; }; done")
        .arg(context.runningProcessId)
        .arg(onGivingUp);
}

// On POSIX the running launcher can be renamed as soon as its process has
// ended: it is moved aside, and moved back when anything fails.
QString posixSelfUpdate(const SwapScriptInputs& inputs, const SwapScriptContext& context) {
    const QString running = shellQuoted(inputs.runningFile);
    const QString previous = shellQuoted(previousLauncherPath(inputs.newLauncher));
    const QString newLauncher = shellQuoted(inputs.newLauncher);
    QStringList lines = shellPrelude(context);
    // 0: the new launcher is in place; 1: nothing was changed; 2: the running
    // launcher was moved aside and must go back.
    lines << QStringLiteral("swap() {");
    if (context.runningProcessId > 0)
        lines << QStringLiteral("    ") +
                     waitForLauncher(context, shellSay(kCannotReplace, inputs.runningFile) +
                                                  QStringLiteral("; return 1"));
    lines << QStringLiteral("    move %1 %2 || { %3; return 1; }")
                 .arg(running, previous, shellSay(kCannotKeep, inputs.runningFile));
    QStringList removed = inputs.destinations;
    if (!inputs.oldFile.isEmpty())
        removed.prepend(inputs.oldFile);
    for (const QString& file : std::as_const(removed))
        lines << QStringLiteral("    remove %1 || { %2; return 2; }")
                     .arg(shellQuoted(file), shellSay(kCannotReplace, file));
    for (qsizetype i = 0; i < inputs.sources.size(); ++i)
        lines << QStringLiteral("    move %1 %2 || { %3; return 2; }")
                     .arg(shellQuoted(inputs.sources[i]), shellQuoted(inputs.destinations[i]),
                          shellSay(kCannotReplace, inputs.destinations[i]));
    if (removesExtractFolder(inputs, context, QLatin1Char('/')))
        lines << QStringLiteral("    rm -rf ") +
                     shellQuoted(withTrailing(inputs.extractFolder, QLatin1Char('/')));
    lines << QStringLiteral("}");

    // The previous launcher back in its place and started; started where it
    // lies when it cannot be moved back.
    lines << QStringLiteral("start_previous() {") << QStringLiteral("    tries=0")
          << QStringLiteral("    if move %1 %2; then").arg(previous, running);
    if (!sameFile(inputs.newLauncher, inputs.runningFile, ScriptForm::Shell))
        lines << QStringLiteral("        rm -f ") + newLauncher;
    lines << QStringLiteral("        ") + shellStart(inputs.runningFile)
          << QStringLiteral("    else")
          << QStringLiteral("        ") + shellSay(kCannotRestore, inputs.runningFile)
          << QStringLiteral("        ") + shellStart(previousLauncherPath(inputs.newLauncher))
          << QStringLiteral("    fi") << QStringLiteral("}");

    // The new launcher removes the previous one once its start-up check has
    // finished; one that failed before that gives way to it.
    lines << QStringLiteral("swap") << QStringLiteral("case $? in") << QStringLiteral("0)")
          << QStringLiteral("    chmod u+x ") + newLauncher
          << QStringLiteral("    %1 </dev/null >/dev/null 2>&1").arg(newLauncher)
          << QStringLiteral("    status=$?")
          << QStringLiteral("    if [ \"$status\" -ne 0 ] && [ -e %1 ]; then").arg(previous)
          << QStringLiteral("        printf '%s %s\\n' '%1' \"$status\" >%2")
                 .arg(inputs.newBuild, shellQuoted(failedBuildNotePath(inputs.runningFile)))
          << QStringLiteral("        start_previous") << QStringLiteral("    fi")
          << QStringLiteral("    ;;") << QStringLiteral("1)")
          << QStringLiteral("    ") + shellStart(inputs.runningFile) << QStringLiteral("    ;;")
          << QStringLiteral("*)") << QStringLiteral("    start_previous")
          << QStringLiteral("    ;;") << QStringLiteral("esac");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The copy starts whether or not the old file could be deleted.
QString posixRelocation(const SwapScriptInputs& inputs, const SwapScriptContext& context) {
    QStringList lines = shellPrelude(context);
    if (context.runningProcessId > 0)
        lines << waitForLauncher(context, QStringLiteral("break"));
    for (const QString& file : {inputs.runningFile, inputs.oldFile})
        if (!file.isEmpty())
            lines << QStringLiteral("remove %1 || %2")
                         .arg(shellQuoted(file), shellSay(kCannotRemove, file));
    if (removesExtractFolder(inputs, context, QLatin1Char('/')))
        lines << QStringLiteral("rm -rf ") +
                     shellQuoted(withTrailing(inputs.extractFolder, QLatin1Char('/')));
    lines << shellStart(inputs.newLauncher);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

QString unquotableName(const SwapScriptInputs& inputs, const SwapScriptContext& context,
                       ScriptForm form) {
    QStringList names{inputs.runningFile,   inputs.oldFile,    inputs.newLauncher,
                      inputs.extractFolder, context.giveUpLog, context.tempFolder};
    names += inputs.destinations;
    names += inputs.sources;
    const auto cannotQuote = form == ScriptForm::Batch ? batchCannotQuote : shellCannotQuote;
    for (const QString& name : std::as_const(names))
        if (std::any_of(name.cbegin(), name.cend(), cannotQuote))
            return name;
    return {};
}

base::Result<QString> windowsSwapScript(const SwapScriptInputs& inputs,
                                        const SwapScriptContext& context) {
    if (const base::Status checked = checkInputs(inputs, context, ScriptForm::Batch); !checked)
        return base::Result<QString>::failure(checked.error());
    return inputs.newBuild.isEmpty() ? windowsRelocation(inputs, context)
                                     : windowsSelfUpdate(inputs, context);
}

base::Result<QString> posixSwapScript(const SwapScriptInputs& inputs,
                                      const SwapScriptContext& context) {
    if (const base::Status checked = checkInputs(inputs, context, ScriptForm::Shell); !checked)
        return base::Result<QString>::failure(checked.error());
    return inputs.newBuild.isEmpty() ? posixRelocation(inputs, context)
                                     : posixSelfUpdate(inputs, context);
}

} // namespace update
