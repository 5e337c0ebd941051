#pragma once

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

// Each takes the words after its subcommand's name and prints its result;
// failures are thrown as ToolError.
void runPack(const QStringList& words, const ToolContext& context);
void runInspect(const QStringList& words, const ToolContext& context);
void runString(const QStringList& words, const ToolContext& context);
void runEnv(const QStringList& words, const ToolContext& context);
void runLaunchRecord(const QStringList& words, const ToolContext& context);
void runGate(const QStringList& words, const ToolContext& context);
void runCache(const QStringList& words, const ToolContext& context);
void runCatalogue(const QStringList& words, const ToolContext& context);
void runDownload(const QStringList& words, const ToolContext& context);
void runVersionInfo(const QStringList& words, const ToolContext& context);
void runPlatform(const QStringList& words, const ToolContext& context);
void runSkin(const QStringList& words, const ToolContext& context);
void runUpdate(const QStringList& words, const ToolContext& context);
void runKey(const QStringList& words, const ToolContext& context);
void runSign(const QStringList& words, const ToolContext& context);
void runDigest(const QStringList& words, const ToolContext& context);

// The public key of an --update-key option (base64 of 32 bytes); bad input otherwise.
QByteArray readUpdateKeyOption(const QString& text);

class Arguments;
// "--update-key KEY [--update-serial N]": the trust of a launcher packed with
// them, to check updates as it would; none without a key.
catalogue::UpdateTrust readUpdateTrustOptions(const Arguments& args);
// The two option names, for the subcommands that take them.
QStringList updateTrustOptionNames();
void runGateProbe(const Arguments& args, const ToolContext& context);
void runSkinRender(const Arguments& args, const ToolContext& context);
void runUpdateSwapScript(const QStringList& words, const ToolContext& context);
void runUpdateRun(const QStringList& words, const ToolContext& context);
void runUpdatePicture(const QStringList& words, const ToolContext& context);
