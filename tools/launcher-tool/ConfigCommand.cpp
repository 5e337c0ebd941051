/*
 * Checks an operator's CONFIG.json, or prints a reference of the members it may have. Both actions
 * leave the knowledge of the members to configProblems and configReference and only handle
 * arguments and output.
 */
#include "Commands.h"
#include "OperatorConfig.h"
#include "ToolSupport.h"

namespace {

void runConfigCheck(const Arguments& args, const ToolContext&) {
    if (args.positional.size() != 1)
        failUsage(QStringLiteral("expected one CONFIG.json"));
    const QString path = args.positional.constFirst();
    // The problems come back as a list and are reported together, so one run shows them all.
    const QStringList problems = configProblems(readJsonObject(path));
    if (!problems.isEmpty())
        failInput(QStringLiteral("%1: %2").arg(path, problems.join(QStringLiteral("; "))));
    printText(
        QStringLiteral("%1: every required member is there and every member is known").arg(path));
}

void runConfigReference(const Arguments& args, const ToolContext&) {
    if (!args.positional.isEmpty())
        failUsage(QStringLiteral("unexpected %1").arg(args.positional.constFirst()));
    // Drops the last character of the reference text. Qt requires the text to hold at least that
    // one character.
    printText(configReference().chopped(1));
}

} // namespace

const Subcommand& configCommand() {
    static const Subcommand command{
        "config",
        "check the operator's CONFIG.json; list its members",
        {{"check",
          "CONFIG.json",
          "Names every missing required member, every unknown member and every bad value; "
          "exits 1 when there is one (pack refuses such a file).",
          {},
          runConfigCheck},
         {"reference",
          "",
          "Prints the members CONFIG.json may have as a Markdown table.",
          {},
          runConfigReference}}};
    return command;
}
