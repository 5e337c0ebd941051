/*
 * Fetches the catalogue an operator configuration points to and prints the result as one JSON
 * object. The fetch comes first, then a bounded wait for server lists still on their way, and only
 * then are the groups, the updates and the default server read. The JSON is printed for a failed
 * fetch too, before the failure is reported.
 */
#include "Commands.h"
#include "OperatorConfig.h"
#include "ToolCatalogue.h"
#include "ToolSupport.h"
#include "catalogue/ServerGroups.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>

namespace {

// Longest wait for pending server lists, two minutes; after that the command prints what it has.
constexpr int kServerListWaitMs = 120000;

void runCatalogueFetch(const Arguments& args, const ToolContext& context) {
    const QString settingsOption = QStringLiteral("--settings-dir");
    if (!args.positional.isEmpty())
        failUsage(QStringLiteral("unexpected %1").arg(args.positional.constFirst()));
    ToolCatalogue fetched(context, readOperatorConfig(args.required(QStringLiteral("--config"))),
                          args.value(settingsOption));
    catalogue::CatalogueRetrieval& retrieval = fetched.retrieval();
    const catalogue::ServerConfiguration& model = fetched.model();
    // Taken before the wait below, so "ok" reports on fetch() alone and a server list that ends
    // later does not change it.
    const bool ok = fetched.fetch();

    // With nothing pending the loop is skipped, as there might be no further signal to end it
    // before the timeout.
    if (retrieval.pendingServerLists() > 0) {
        QEventLoop loop;
        QObject::connect(&retrieval, &catalogue::CatalogueRetrieval::serverListFetchEnded, &loop,
                         [&] {
                             // The signal can come once for each list, so the loop ends only when
                             // the count reaches zero.
                             if (retrieval.pendingServerLists() == 0)
                                 loop.quit();
                         });
        // The loop is the timer's receiver, so a timeout after the loop is gone calls nothing.
        QTimer::singleShot(kServerListWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }

    QJsonArray groups;
    for (const auto& group : catalogue::GroupServers(model.ServerList())) {
        QJsonArray servers;
        for (const catalogue::ServerEntry* server : group)
            servers.append(QJsonObject{{QStringLiteral("DisplayName"), server->DisplayName},
                                       {QStringLiteral("StateText"), server->StateText()},
                                       {QStringLiteral("Host"), server->Host},
                                       {QStringLiteral("Port"), server->Port},
                                       {QStringLiteral("Srvid"), server->Srvid}});
        // The group takes its name from its first server, so a group must not be empty.
        groups.append(QJsonObject{{QStringLiteral("name"), group.constFirst()->GroupName},
                                  {QStringLiteral("servers"), servers}});
    }
    // What the "updates" member gave: the update items and the launcher's update fields.
    const QJsonObject configuration = model.toJson();
    QJsonObject updates;
    // A member the configuration lacks yields an undefined value, and inserting that leaves the
    // name out.
    for (const QString& name : catalogue::kUpdatesMembers)
        updates.insert(name, configuration.value(name));
    const catalogue::ServerEntry* chosen = retrieval.defaultServer();
    // Without a default server, "default" is printed as null.
    printJson({{QStringLiteral("ok"), ok},
               {QStringLiteral("gameType"), fetched.gameType()},
               {QStringLiteral("serverListUrl"), model.Modinfo().ServerLstUrl()},
               {QStringLiteral("messages"), fetched.messages()},
               {QStringLiteral("groups"), groups},
               {QStringLiteral("updates"), updates},
               {QStringLiteral("default"), chosen ? QJsonValue(chosen->Srvid) : QJsonValue()}});
    if (!ok)
        failInput(QStringLiteral("the catalogue could not be fetched: ") + fetched.failureReason());
}

} // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const Subcommand& catalogueCommand() {
    static const Subcommand command{
        "catalogue",
        "fetch the catalogue (mod information, server list, updates) as the launcher does",
        {{"fetch",
          "--config CONFIG.json [--settings-dir DIR]",
          "Fetches the catalogue from the configuration's addresses, with the launcher's "
          "retries and backups, and prints what the launcher would show as JSON; exits 1 when "
          "it cannot be fetched.",
          {{"--config", "CONFIG.json", "the operator's settings (the catalogue addresses)"},
           {"--settings-dir", "DIR",
            "where the player's settings and the cached server list are read from (default: "
            "the temporary folder)"}},
          runCatalogueFetch}}};
    return command;
}
