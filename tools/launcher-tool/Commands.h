#pragma once

#include "ToolSupport.h"
#include "catalogue/SignedUpdates.h"
#include "config/BuildSettings.h"
#include "config/KeyRing.h"

#include <QStringList>

namespace net {
class HttpClient;
}

struct ToolContext {
    const config::BuildSettings& settings;
    config::KeyRing keys;
    net::HttpClient& http; // the tool's one thread makes every request through it
};

// One thing a subcommand does: the word that picks it (none for a subcommand
// that does one thing), what follows in a usage line, a sentence for the
// help, every option it takes, and the function that does it. The function
// prints its result; failures are thrown as ToolError.
struct Action {
    const char* name;
    const char* synopsis;
    const char* help;
    QList<Option> options;
    void (*run)(const Arguments& args, const ToolContext& context);
};

struct Subcommand {
    const char* name;
    const char* summary; // one line in the list of subcommands
    QList<Action> actions;

    bool takesAction() const { return actions.size() > 1 || actions.constFirst().name; }
};

// Each file of a subcommand lists its options in the one place below.
const Subcommand& packCommand();
const Subcommand& inspectCommand();
const Subcommand& configCommand();
const Subcommand& skinCommand();
const Subcommand& catalogueCommand();
const Subcommand& gateCommand();
const Subcommand& platformCommand();
const Subcommand& downloadCommand();
const Subcommand& updateCommand();
const Subcommand& keyCommand();
const Subcommand& signCommand();
const Subcommand& digestCommand();
const Subcommand& stringCommand();
const Subcommand& envCommand();
const Subcommand& launchRecordCommand();
const Subcommand& cacheCommand();
const Subcommand& versionInfoCommand();

// The public key of an --update-key option (base64 of 32 bytes); bad input otherwise.
QByteArray readUpdateKeyOption(const QString& text);

// "--update-key KEY [--update-serial N]": the trust of a launcher packed with
// them, to check updates as it would; none without a key.
catalogue::UpdateTrust readUpdateTrustOptions(const Arguments& args);
void runGateProbe(const Arguments& args, const ToolContext& context);
void runSkinRender(const Arguments& args, const ToolContext& context);
void runUpdateSwapScript(const Arguments& args, const ToolContext& context);
void runUpdateRun(const Arguments& args, const ToolContext& context);
void runUpdatePicture(const Arguments& args, const ToolContext& context);
