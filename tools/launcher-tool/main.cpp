/*
 * Dispatches the launcher-tool command line. main prepares the streams, the message handler and a
 * Qt application, answers version and help requests itself, and only then builds the settings, key
 * ring and HTTP client that a subcommand receives as its context. runSubcommand picks the action,
 * lets Arguments parse the remaining words and turns a ToolError into messages and an exit code.
 */
#include "CommandHelp.h"
#include "Commands.h"
#include "ToolSupport.h"
#include "ToolVersion.h"
#include "net/HttpClient.h"
#include "os/AnsiCodec.h"
#include "os/StandardStreams.h"

#include <QApplication>
#include <QCoreApplication>
#include <memory>

namespace {

// Only addresses are kept, so the object behind each function has to outlive the list, as the
// static in versionInfoCommand does.
QList<const Subcommand*> subcommands() {
    return {&packCommand(),       &inspectCommand(), &configCommand(),       &skinCommand(),
            &catalogueCommand(),  &gateCommand(),    &platformCommand(),     &downloadCommand(),
            &updateCommand(),     &keyCommand(),     &signCommand(),         &digestCommand(),
            &stringCommand(),     &envCommand(),     &launchRecordCommand(), &cacheCommand(),
            &versionInfoCommand()};
}

bool isHelpOption(const QString& word) {
    return word == QLatin1String("--help") || word == QLatin1String("-h") ||
           word == QLatin1String("-help");
}

// Where a subcommand or an action is expected, "help" asks for help too.
bool isHelpWord(const QString& word) {
    return isHelpOption(word) || word == QLatin1String("help");
}

// Serves main, which works outside the try block of runSubcommand and so returns a code instead of
// throwing.
int usageError(const QString& message) {
    printError(QStringLiteral("launcher-tool: ") + message);
    printError(QStringLiteral("usage: launcher-tool SUBCOMMAND [ARGUMENTS]; launcher-tool --help "
                              "lists the subcommands"));
    return ToolError::Usage;
}

// The match is exact and case-sensitive; an unknown name gives nullptr, which callers must check.
const Subcommand* findSubcommand(const QString& name) {
    for (const Subcommand* subcommand : subcommands())
        if (name == QLatin1String(subcommand->name))
            return subcommand;
    return nullptr;
}

QString actionNames(const Subcommand& subcommand) {
    QStringList names;
    for (const Action& action : subcommand.actions)
        names << QString::fromLatin1(action.name);
    return names.join(QStringLiteral(", "));
}

// The tool says what went wrong in one line of its own; Qt's notes about the
// environment (no XDG_RUNTIME_DIR, fonts) would only add lines, so only its
// critical messages get through.
void qtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        printError(message);
}

void printVersion() {
    printText(
        QStringLiteral("launcher-tool %1\nsettings fingerprint %2")
            .arg(QString::fromLatin1(kToolVersion), QString::fromLatin1(kSettingsFingerprint)));
}

// Runs one subcommand; usage errors name its usage, other failures one line.
int runSubcommand(const Subcommand& subcommand, QStringList words, const ToolContext& context) {
    // Stays null until an action is settled; the catch block uses that to decide whether the
    // message can name one.
    const Action* action = nullptr;
    try {
        if (subcommand.takesAction()) {
            if (words.isEmpty() || isHelpWord(words.constFirst())) {
                // A bare subcommand is a usage error that lists the actions, while an explicit
                // help word prints the help and succeeds.
                if (words.isEmpty())
                    failUsage(QStringLiteral("expected one of: %1").arg(actionNames(subcommand)));
                // chopped(1) takes off the last character, so the help text must not be empty.
                printText(subcommandHelp(subcommand, nullptr).chopped(1));
                return 0;
            }
            for (const Action& candidate : subcommand.actions)
                if (words.constFirst() == QLatin1String(candidate.name))
                    action = &candidate;
            if (!action)
                failUsage(QStringLiteral("unknown action %1").arg(words.constFirst()));
            words.removeFirst();
        } else {
            // A subcommand without action words still has one entry, with a null name, and that
            // entry does the work.
            action = &subcommand.actions.constFirst();
        }
        // Help comes first, so a mistake elsewhere on the line does not hide it.
        for (const QString& word : words.mid(0, words.indexOf(QStringLiteral("--"))))
            if (isHelpOption(word)) {
                // The search stops before the first "--"; without one, indexOf gives -1 and mid(0,
                // -1) is the whole list. A plain "help" is an ordinary word here.
                printText(subcommandHelp(subcommand, subcommand.takesAction() ? action : nullptr)
                              .chopped(1));
                return 0;
            }
        action->run(Arguments(words, action->options), context);
    } catch (const ToolError& error) {
        // An unnamed action leaves just the subcommand, as in "launcher-tool version-info: ...".
        const QString name =
            QString::fromLatin1(subcommand.name) +
            (action && action->name ? QLatin1Char(' ') + QString::fromLatin1(action->name)
                                    : QString());
        printError(QStringLiteral("launcher-tool %1: %2").arg(name, error.message));
        if (error.kind == ToolError::Usage)
            for (const QString& line :
                 usageLines(subcommand, action && action->name ? action : nullptr)
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                printError(line);
        // The error kind doubles as the exit code of the process.
        return error.kind;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    os::useBinaryStandardStreams();
    // Installed before the application exists, so messages from its construction are filtered too.
    qInstallMessageHandler(qtMessage);
    // Rendering a skin and describing its controls need widgets, which draw offscreen here.
    const bool rendering = argc > 2 && qstrcmp(argv[1], "skin") == 0 &&
                           (qstrcmp(argv[2], "render") == 0 || qstrcmp(argv[2], "reference") == 0);
    std::unique_ptr<QCoreApplication> application;
    if (rendering) {
        // QApplication picks its platform plugin while it is constructed, so the variable has to
        // be set first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    const QStringList words = application->arguments().mid(1);

    if (words.isEmpty())
        return usageError(QStringLiteral("a subcommand is required"));
    if (words.constFirst() == QLatin1String("--version")) {
        printVersion();
        return 0;
    }
    if (isHelpWord(words.constFirst())) {
        // An unknown name after the help word falls back to the overview and still counts as
        // success.
        const Subcommand* about = words.size() > 1 ? findSubcommand(words[1]) : nullptr;
        printText(
            (about ? subcommandHelp(*about, nullptr) : overviewHelp(subcommands())).chopped(1));
        return 0;
    }
    const Subcommand* chosen = findSubcommand(words.constFirst());
    if (!chosen)
        return usageError(QStringLiteral("unknown subcommand %1").arg(words.constFirst()));

    const config::BuildSettings& settings = config::BuildSettings::compiledIn();
    os::setAnsiCodePage(settings.AnsiCodePage);
    // Declared after the application, so it is destroyed before it.
    net::HttpClient http;
    const ToolContext context{settings, config::KeyRing(settings), http};
    return runSubcommand(*chosen, words.mid(1), context);
}
