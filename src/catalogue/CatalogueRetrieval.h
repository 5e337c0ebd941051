#pragma once

#include "catalogue/CatalogueView.h"
#include "catalogue/GatewayRetry.h"
#include "catalogue/ServerConfiguration.h"
#include "catalogue/ServerListFetch.h"
#include "config/BuildSettings.h"
#include "config/OperatorConfiguration.h"
#include "localsettings/LocalSettings.h"
#include "runlog/Print.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace net {
class HttpClient;
}

namespace catalogue {

// Learns at start which servers the launcher can offer: the mod information
// with retries and backups, the server list on a worker thread, the cached
// list when nothing can be fetched, and the server tree.
class CatalogueRetrieval : public QObject {
    Q_OBJECT
public:
    using ConfigurationReader = std::function<base::Result<config::OperatorConfiguration>()>;

    // `http` is the client of the thread the retrieval runs on; the server
    // list's worker thread has a client of its own.
    CatalogueRetrieval(const config::BuildSettings& settings,
                       localsettings::LocalSettings& localSettings, runlog::IPrintSink& printer,
                       net::HttpClient& http, ConfigurationReader readConfiguration,
                       QObject* parent = nullptr);

    // The server model is the catalogue's; the others read it.
    const ServerConfiguration& model() const { return m_model; }
    // Before the first check: what it fetches must then be signed by `trust`'s key.
    void trustUpdatesSignedWith(UpdateTrust trust) { m_model.setUpdateTrust(std::move(trust)); }
    // The launcher connects to `server`: it is drawn as available again.
    void markAvailable(const ServerEntry* server);

    void setView(ICatalogueView* view) { m_view = view; }
    // The game client's kind, as the mod information names it.
    const QString& gameType() const { return m_gameType; }
    void setTiming(const CatalogueTiming& timing) { m_timing = timing; }

    bool CheckServerInfo();
    // The launcher is closing: a running check gives up at its next step
    // instead of retrying or waiting, and no server list is asked for again.
    void abandon();
    void DownLoadSrvList(const QString& address);
    bool LoadServerListText(const QString& text);
    void FillServerTree();

    // The tree asked for a deferred connection to its selected server; reading clears it.
    bool takeConnectionRequest() { return std::exchange(m_connectionRequested, false); }
    // The server FillServerTree chose as default, if any.
    const ServerEntry* defaultServer() const { return m_defaultServer; }
    // Server list fetches still on their worker threads.
    int pendingServerLists() const { return m_pendingServerLists; }
    // What the player was last told about the list the tree shows (the cached
    // one stands in, the saved server is gone), to be shown again once the
    // gate's own lines have covered it; reading clears it.
    struct Notice {
        QString text;
        runlog::MessageKind type;
    };
    std::optional<Notice> takeNotice() { return std::exchange(m_notice, std::nullopt); }

Q_SIGNALS:
    // A server list fetch ended, loaded on the UI thread or failed.
    void serverListFetchEnded();

private:
    bool FetchModListViaGateway(const QString& mainAddress);
    GatewayAnswer QueryGateway(const QString& address);
    GatewayAnswer FetchSignedModList(const QString& address);
    bool FetchModList(const QString& address);
    bool ApplyModInfo(const QString& text);
    bool ReportServerListAddress();
    void runLocalTestMode();
    void serverListFetched(const QString& text);
    void serverListFetchFailed();
    // No server list came: the cached one stands in, and it is asked for again later.
    void serverListUnavailable();
    // Loads `text` into the model; a list that loads becomes the cache.
    bool loadServerList(const QString& text);
    // The cached list replaces the servers the model holds, once; false without one.
    bool showCachedServerList();
    // A gateway attempt failed and more follow: the player sees what is waited for.
    void showCachedListWhileRetrying();
    base::Result<QString> requestModText(const QString& address);
    // Nothing when the request failed, else whether the document loaded.
    std::optional<bool> fetchAndApply(const QString& address);
    void waitMs(qint64 ms);
    void print(const QString& text, runlog::MessageKind type = runlog::MessageKind::Normal);
    // A line about the list the tree shows, kept for takeNotice.
    void notify(const QString& text, runlog::MessageKind type);

    const config::BuildSettings& m_settings;
    ServerConfiguration m_model;
    QString m_gameType = QStringLiteral("vq");
    localsettings::LocalSettings& m_localSettings;
    runlog::IPrintSink& m_printer;
    net::HttpClient& m_http;
    ConfigurationReader m_readConfiguration;
    ICatalogueView* m_view = nullptr;
    CatalogueTiming m_timing;
    bool m_connectionRequested = false;
    const ServerEntry* m_defaultServer = nullptr;
    int m_pendingServerLists = 0;
    bool m_abandoned = false;
    bool m_showingCachedList = false;
    bool m_retryAnnounced = false;
    QString m_serverListAddress;
    std::optional<Notice> m_notice;
    qint64 m_serverListRetryPauseMs = 0;
    QTimer m_serverListRetry;
    ServerListFetch m_serverLists;
};

} // namespace catalogue
