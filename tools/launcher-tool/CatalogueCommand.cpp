#include "Commands.h"
#include "OperatorConfig.h"
#include "ToolSupport.h"
#include "catalogue/CatalogueRetrieval.h"
#include "catalogue/MemoryServerTree.h"
#include "os/TempFolder.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>

namespace {

class CollectedPrints : public core::IPrintSink {
public:
    void Print(const QString& text, core::TMessageType) override { lines.append(text); }
    QJsonArray lines;
};

class ToolView : public catalogue::ICatalogueView {
public:
    catalogue::IServerTree* serverTree() override { return &tree; }
    catalogue::IWebPage* webPage() override { return nullptr; }
    void EnableAccountButtons(bool) override {}
    catalogue::MemoryServerTree tree;
};

constexpr int kServerListWaitMs = 120000;

} // namespace

void runCatalogue(const QStringList& words, const ToolContext& context) {
    const QString settingsOption = QStringLiteral("--settings-dir");
    const Arguments args(words, {QStringLiteral("--config"), settingsOption});
    if (args.positional != QStringList{QStringLiteral("fetch")})
        failUsage(QStringLiteral("expected fetch"));
    const core::TExecutableStructure config =
        readOperatorConfig(args.required(QStringLiteral("--config")));
    if (config.sTitle.isEmpty())
        failInput(
            QStringLiteral("sTitle must not be empty: it names the settings and cache files"));
    QString folder = args.has(settingsOption) ? args.value(settingsOption) : os::tempFolder();
    if (!QDir(folder).exists())
        failInput(QStringLiteral("the settings folder %1 does not exist").arg(folder));
    if (!folder.endsWith(QDir::separator()) && !folder.endsWith(QLatin1Char('/')))
        folder += QDir::separator();

    core::TLocalSettings localSettings(folder, config.sTitle, context.keys);
    localSettings.ReadSettings();
    localSettings.ReadServerListCache();
    catalogue::TServerInfo model(context.settings.ModSubstitution);
    QString gameType = QStringLiteral("vq");
    CollectedPrints prints;
    ToolView view;
    catalogue::CatalogueRetrieval retrieval(
        context.settings, model, gameType, localSettings, prints,
        [&] { return core::Result<core::TExecutableStructure>(config); });
    retrieval.setView(&view);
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
        for (const catalogue::TServerItem* server : group)
            servers.append(QJsonObject{{QStringLiteral("DisplayName"), server->DisplayName},
                                       {QStringLiteral("StateText"), server->StateText()},
                                       {QStringLiteral("Host"), server->Host},
                                       {QStringLiteral("Port"), server->Port},
                                       {QStringLiteral("Srvid"), server->Srvid}});
        groups.append(QJsonObject{{QStringLiteral("name"), group.constFirst()->GroupName},
                                  {QStringLiteral("servers"), servers}});
    }
    const catalogue::TServerItem* chosen = retrieval.defaultServer();
    printJson({{QStringLiteral("ok"), ok},
               {QStringLiteral("gameType"), gameType},
               {QStringLiteral("serverListUrl"), model.Modinfo().ServerLstUrl()},
               {QStringLiteral("messages"), prints.lines},
               {QStringLiteral("groups"), groups},
               {QStringLiteral("default"), chosen ? QJsonValue(chosen->Srvid) : QJsonValue()}});
}
