#include "update/SwapScript.h"

#include <algorithm>

namespace update {

namespace {

bool isUnsafeCharacter(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("\"'%!&|<>^").contains(c);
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

base::Status checkInputs(const SwapScriptInputs& inputs, const SwapScriptContext& context) {
    if (inputs.destinations.size() != inputs.sources.size())
        return base::Status::failure(QStringLiteral("%1 个目标文件与 %2 个源文件不对应")
                                         .arg(inputs.destinations.size())
                                         .arg(inputs.sources.size()));
    const QString unsafe = unsafeScriptName(inputs, context);
    if (!unsafe.isEmpty())
        return base::Status::failure(QStringLiteral("文件名含有脚本字符: ") + unsafe);
    return base::success();
}

QString batchQuoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Single quotes: the shell expands nothing inside them, and a name with a
// quote of its own never gets this far.
QString shellQuoted(const QString& name) {
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

} // namespace

QString unsafeScriptName(const SwapScriptInputs& inputs, const SwapScriptContext& context) {
    QStringList names{inputs.runningFile,   inputs.oldFile,    inputs.newLauncher,
                      inputs.extractFolder, context.giveUpLog, context.tempFolder};
    names += inputs.destinations;
    names += inputs.sources;
    for (const QString& name : std::as_const(names))
        if (std::any_of(name.cbegin(), name.cend(), isUnsafeCharacter))
            return name;
    return {};
}

base::Result<QString> windowsSwapScript(const SwapScriptInputs& inputs,
                                        const SwapScriptContext& context) {
    if (const base::Status checked = checkInputs(inputs, context); !checked)
        return base::Result<QString>::failure(checked.error());

    QStringList lines;
    // Each delete and move is retried, a second apart, until the launcher has
    // ended and let go of its file, but not forever.
    const auto retried = [&lines](const QString& label, const QString& action,
                                  const QString& file) {
        lines << QLatin1Char(':') + label << action;
        lines << QStringLiteral("if exist %1 call :SwapRetry %1").arg(batchQuoted(file));
        lines << QStringLiteral("if exist %1 goto %2").arg(batchQuoted(file), label);
    };
    lines << QStringLiteral("set SwapTries=0");
    if (!inputs.runningFile.isEmpty())
        retried(QStringLiteral("DelMySelf"),
                QStringLiteral("del ") + batchQuoted(inputs.runningFile), inputs.runningFile);
    if (!inputs.oldFile.isEmpty())
        retried(QStringLiteral("DelMyOldExe"), QStringLiteral("del ") + batchQuoted(inputs.oldFile),
                inputs.oldFile);
    for (qsizetype i = 0; i < inputs.destinations.size(); ++i)
        retried(QStringLiteral("DeleteDest%1").arg(i),
                QStringLiteral("del ") + batchQuoted(inputs.destinations[i]),
                inputs.destinations[i]);
    for (qsizetype i = 0; i < inputs.sources.size(); ++i)
        retried(QStringLiteral("moveFile%1").arg(i),
                QStringLiteral("move %1 %2")
                    .arg(batchQuoted(inputs.sources[i]), batchQuoted(inputs.destinations[i])),
                inputs.sources[i]);
    if (removesExtractFolder(inputs, context, QLatin1Char('\\')))
        lines << QStringLiteral("rd/s/q ") +
                     batchQuoted(withTrailing(inputs.extractFolder, QLatin1Char('\\')));
    lines << batchQuoted(inputs.newLauncher);
    lines << QStringLiteral("del %0");
    // Reached only through call; %~f0 names the script inside a subroutine too.
    lines << QStringLiteral(":SwapRetry") << QStringLiteral("set /a SwapTries+=1")
          << QStringLiteral("if %SwapTries% GEQ %1 goto SwapGiveUp").arg(context.tries)
          << QStringLiteral("ping -n 2 127.0.0.1 >nul") << QStringLiteral("goto :eof")
          << QStringLiteral(":SwapGiveUp")
          << QStringLiteral("echo %date% %time% 登陆器更新失败，无法替换 %1 >> ") +
                 batchQuoted(context.giveUpLog)
          << QStringLiteral("del \"%~f0\" & exit");
    return QString(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

base::Result<QString> posixSwapScript(const SwapScriptInputs& inputs,
                                      const SwapScriptContext& context) {
    if (const base::Status checked = checkInputs(inputs, context); !checked)
        return base::Result<QString>::failure(checked.error());

    QStringList lines{
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("log=") + shellQuoted(context.giveUpLog),
        QStringLiteral("tries=0"),
        QStringLiteral("give_up() {"),
        QStringLiteral("    mkdir -p \"${log%/*}\""),
        QStringLiteral("    printf '%s %s\\n' \"$(date '+%Y-%m-%d %H:%M:%S')\" "
                       "\"登陆器更新失败，无法替换 $1\" >>\"$log\""),
        QStringLiteral("    rm -f \"$0\""),
        QStringLiteral("    exit 1"),
        QStringLiteral("}"),
        QStringLiteral("retry() {"),
        QStringLiteral("    tries=$((tries + 1))"),
        QStringLiteral("    [ \"$tries\" -lt %1 ] || give_up \"$1\"").arg(context.tries),
        QStringLiteral("    sleep 1"),
        QStringLiteral("}"),
        // A process that has ended but is not yet reaped still answers kill -0.
        QStringLiteral("running() {"),
        QStringLiteral("    kill -0 \"$1\" 2>/dev/null || return 1"),
        QStringLiteral("    [ -r \"/proc/$1/stat\" ] || return 0"),
        QStringLiteral("    [ \"$(sed 's/^.*) //' \"/proc/$1/stat\" | cut -c1)\" != Z ]"),
        QStringLiteral("}"),
        QStringLiteral("remove() {"),
        QStringLiteral("    until rm -f \"$1\"; do retry \"$1\"; done"),
        QStringLiteral("}"),
        QStringLiteral("move() {"),
        QStringLiteral("    until mv -f \"$1\" \"$2\"; do retry \"$2\"; done"),
        QStringLiteral("}"),
    };
    if (context.runningProcessId > 0)
        lines << QStringLiteral("while running %1; do retry %2; done")
                     .arg(context.runningProcessId)
                     .arg(shellQuoted(inputs.runningFile));
    if (!inputs.runningFile.isEmpty())
        lines << QStringLiteral("remove ") + shellQuoted(inputs.runningFile);
    if (!inputs.oldFile.isEmpty())
        lines << QStringLiteral("remove ") + shellQuoted(inputs.oldFile);
    for (const QString& destination : inputs.destinations)
        lines << QStringLiteral("remove ") + shellQuoted(destination);
    for (qsizetype i = 0; i < inputs.sources.size(); ++i)
        lines << QStringLiteral("move %1 %2")
                     .arg(shellQuoted(inputs.sources[i]), shellQuoted(inputs.destinations[i]));
    if (removesExtractFolder(inputs, context, QLatin1Char('/')))
        lines << QStringLiteral("rm -rf ") +
                     shellQuoted(withTrailing(inputs.extractFolder, QLatin1Char('/')));
    // The download was written as a plain file.
    lines << QStringLiteral("chmod u+x ") + shellQuoted(inputs.newLauncher);
    lines << shellQuoted(inputs.newLauncher) + QStringLiteral(" </dev/null >/dev/null 2>&1 &");
    lines << QStringLiteral("rm -f \"$0\"");
    return QString(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

} // namespace update
