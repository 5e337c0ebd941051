#include "Commands.h"
#include "OperatorConfig.h"
#include "ToolCatalogue.h"
#include "ToolSupport.h"
#include "catalogue/ServerGroups.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>

namespace {

constexpr int kServerListWaitMs = 120000;

} // namespace

void runCatalogue(const QStringList& words, const ToolContext& context) {
    const QString settingsOption = QStringLiteral("--settings-dir");
    const Arguments args(words, {QStringLiteral("--config"), settingsOption});
    if (args.positional != QStringList{QStringLiteral("fetch")})
        failUsage(QStringLiteral("expected fetch"));
    ToolCatalogue fetched(context, readOperatorConfig(args.required(QStringLiteral("--config"))),
                          args.value(settingsOption));
    catalogue::CatalogueRetrieval& retrieval = fetched.retrieval();
    const catalogue::ServerConfiguration& model = fetched.model();
    const bool ok = retrieval.CheckServerInfo();

    if (retrieval.pendingServerLists() > 0) {
        QEventLoop loop;
        QObject::connect(&retrieval, &catalogue::CatalogueRetrieval::serverListFetchEnded, &loop,
                         [&] {
                             if (retrieval.pendingServerLists() == 0)
                                 loop.quit();
                         });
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
        groups.append(QJsonObject{{QStringLiteral("name"), group.constFirst()->GroupName},
                                  {QStringLiteral("servers"), servers}});
    }
    // What the "updates" member gave: the update items and the launcher's update fields.
    const QJsonObject configuration = model.toJson();
    QJsonObject updates;
    for (const QString& name : catalogue::kUpdatesMembers)
        updates.insert(name, configuration.value(name));
    const catalogue::ServerEntry* chosen = retrieval.defaultServer();
    printJson({{QStringLiteral("ok"), ok},
               {QStringLiteral("gameType"), fetched.gameType()},
               {QStringLiteral("serverListUrl"), model.Modinfo().ServerLstUrl()},
               {QStringLiteral("messages"), fetched.messages()},
               {QStringLiteral("groups"), groups},
               {QStringLiteral("updates"), updates},
               {QStringLiteral("default"), chosen ? QJsonValue(chosen->Srvid) : QJsonValue()}});
}
