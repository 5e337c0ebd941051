/*
 * Lays out the tool's help from the Subcommand tables, so a new action or option shows up without
 * a change here. Overview and subcommand help pass their paragraphs, usage lines and option lines
 * through one word wrapper and end with the exit codes. The short form for usage errors uses the
 * same usage lines but leaves them unwrapped. Everything is returned as a string; nothing is
 * printed here.
 */
#include "CommandHelp.h"

namespace {

// Counts the characters before an option's help: "  --json FILE" is 13 long and gets 15 blanks.
constexpr qsizetype kOptionColumn = 28;
constexpr qsizetype kWidth = 79;

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The words of `text` in lines of at most kWidth characters after `lead`,
// each further line indented by `indent` blanks.
QString wrapped(const QString& lead, const QString& text, qsizetype indent) {
    QString out = lead;
    // The lead may itself hold a line break, as optionLine's does for long names, so the width is
    // measured from its last line. Without a break lastIndexOf gives -1 and the start is 0.
    qsizetype lineStart = lead.lastIndexOf(QLatin1Char('\n')) + 1;
    bool first = true;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the blank before the word: on a line of 75 characters a word of 3 makes 79 and
        // stays, one of 4 makes 80 and wraps. The first word is not wrapped, so it directly
        // follows the lead.
        if (!first && out.size() - lineStart + 1 + word.size() > kWidth) {
            out += QLatin1Char('\n');
            // Taken before the indent is added, so the indent counts towards the width.
            lineStart = out.size();
            out += QString(indent, QLatin1Char(' '));
        } else if (!first) {
            out += QLatin1Char(' ');
        }
        out += word;
        first = false;
    }
    return out + QLatin1Char('\n');
}

QString exitCodes() {
    return wrapped(QString(),
                   QStringLiteral("Exit codes: 0 done; 1 the input was bad or the thing checked "
                                  "failed (a dead catalogue, a failed item or package, a refused "
                                  "signature), with the reason on standard error; 2 a usage "
                                  "error."),
                   0);
}

QString usageLine(const Subcommand& subcommand, const Action& action) {
    QString line = QStringLiteral("launcher-tool ") + text(subcommand.name);
    // A null name marks a subcommand with one unnamed action. The synopsis is dereferenced without
    // such a test, so an action without arguments must give "" there, not null.
    if (action.name)
        line += QLatin1Char(' ') + text(action.name);
    if (*action.synopsis)
        line += QLatin1Char(' ') + text(action.synopsis);
    return line;
}

// "  --name VALUE   help", the help starting in one column.
QString optionLine(const QString& names, const QString& help) {
    QString lead = QStringLiteral("  ") + names;
    // At least two blanks separate names and help. A lead of 26 characters just fits; at 27 the
    // help moves to a line of its own, in the same column.
    lead += lead.size() + 2 <= kOptionColumn
                ? QString(kOptionColumn - lead.size(), QLatin1Char(' '))
                : QStringLiteral("\n") + QString(kOptionColumn, QLatin1Char(' '));
    return wrapped(lead, help, kOptionColumn);
}

QString actionHelp(const Subcommand& subcommand, const Action& action) {
    QString out = wrapped(QString(), usageLine(subcommand, action), 6);
    out += wrapped(QStringLiteral("  "), text(action.help), 2);
    // An empty valueName marks a flag, which is shown without a value.
    for (const Option& option : action.options)
        out += optionLine(text(option.name) + (*option.valueName
                                                   ? QLatin1Char(' ') + text(option.valueName)
                                                   : QString()),
                          text(option.help));
    return out;
}

} // namespace

QString overviewHelp(const QList<const Subcommand*>& subcommands) {
    QString out = QStringLiteral("usage: launcher-tool SUBCOMMAND [ARGUMENTS]\n"
                                 "       launcher-tool SUBCOMMAND --help\n"
                                 "       launcher-tool --version\n\n") +
                  wrapped(QString(),
                          QStringLiteral("The operator's tool: packs a launcher build with the "
                                         "operator's settings and skin, and checks the "
                                         "operator's services with the launcher's own code."),
                          0) +
                  QStringLiteral("\nSubcommands:\n");
    for (const Subcommand* subcommand : subcommands)
        out += optionLine(text(subcommand->name), text(subcommand->summary));
    return out + QLatin1Char('\n') + exitCodes();
}

QString subcommandHelp(const Subcommand& subcommand, const Action* only) {
    QString out;
    for (const Action& action : subcommand.actions) {
        // Compares addresses, not names, so `only` must point into this subcommand's own action
        // list; a copy of an action would match nothing.
        if (only && only != &action)
            continue;
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        out += actionHelp(subcommand, action);
    }
    out += optionLine(QStringLiteral("-h, --help"), QStringLiteral("show this help"));
    return out + QLatin1Char('\n') + exitCodes();
}

QString usageLines(const Subcommand& subcommand, const Action* only) {
    QString out;
    for (const Action& action : subcommand.actions)
        if (!only || only == &action)
            out += (out.isEmpty() ? QStringLiteral("usage: ") : QStringLiteral("       ")) +
                   usageLine(subcommand, action) + QLatin1Char('\n');
    return out + QStringLiteral("       launcher-tool %1 --help explains every option\n")
                     .arg(text(subcommand.name));
}
