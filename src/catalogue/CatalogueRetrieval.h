#pragma once

#include "app/core/BuildSettings.h"
#include "app/core/ExecutableStructure.h"
#include "app/core/LocalSettings.h"
#include "app/core/Print.h"
#include "catalogue/CatalogueView.h"
#include "catalogue/ServerInfo.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QThread;

namespace catalogue {

// How patiently the main catalogue address is asked.
struct CatalogueTiming {
    qint64 overallMs = 360000;
    qint64 betweenAttemptsMs = 10000;
    int maxAttempts = 4;
};

enum class DocumentKind { ModList, ServerList };

// Signed request addresses of the catalogue web service.
QString GatewayAddress(const QString& mainAddress, const QString& signKey, qint64 time);
QString DocumentAddress(const QString& address, DocumentKind kind, const QString& signKey,
                        qint64 time);

// The servers in groups: groups in the order their names first occur,
// servers in list order within a group.
QList<QList<TServerItem*>> GroupServers(const TServerList& servers);

// Learns at start which servers the launcher can offer: the mod information
// with retries and backups, the server list on a worker thread, the cached
// list when nothing can be fetched, and the server tree.
class CatalogueRetrieval : public QObject {
    Q_OBJECT
public:
    using ConfigurationReader = std::function<base::Result<core::TExecutableStructure>()>;

    CatalogueRetrieval(const core::BuildSettings& settings, TServerInfo& model, QString& gameType,
                       core::TLocalSettings& localSettings, core::IPrintSink& printer,
                       ConfigurationReader readConfiguration, QObject* parent = nullptr);
    ~CatalogueRetrieval() override;

    void setView(ICatalogueView* view) { m_view = view; }
    void setTiming(const CatalogueTiming& timing) { m_timing = timing; }

    bool CheckServerInfo();
    // The launcher is closing: a running check gives up at its next step
    // instead of retrying or waiting.
    void abandon() { m_abandoned = true; }
    void DownLoadSrvList(const QString& address);
    bool LoadServerListText(const QString& text);
    void FillServerTree();

    // The tree asked for a deferred connection to its selected server; reading clears it.
    bool takeConnectionRequest() { return std::exchange(m_connectionRequested, false); }
    // The server FillServerTree chose as default, if any.
    TServerItem* defaultServer() const { return m_defaultServer; }
    // Server list fetches still on their worker threads.
    int pendingServerLists() const { return m_pendingServerLists; }

Q_SIGNALS:
    // A server list fetch ended, loaded on the UI thread or failed.
    void serverListFetchEnded();

private:
    bool FetchModListViaGateway(const QString& mainAddress);
    int QueryGateway(const QString& address);
    int FetchSignedModList(const QString& address);
    bool FetchModList(const QString& address);
    bool ApplyModInfo(const QString& text);
    bool ReportServerListAddress();
    void runLocalTestMode();
    base::Result<QString> requestModText(const QString& address);
    // Nothing when the request failed, else whether the document loaded.
    std::optional<bool> fetchAndApply(const QString& address);
    void waitMs(qint64 ms);
    void print(const QString& text, core::TMessageType type = core::mtNormal);

    const core::BuildSettings& m_settings;
    TServerInfo& m_model;
    QString& m_gameType;
    core::TLocalSettings& m_localSettings;
    core::IPrintSink& m_printer;
    ConfigurationReader m_readConfiguration;
    ICatalogueView* m_view = nullptr;
    CatalogueTiming m_timing;
    bool m_connectionRequested = false;
    TServerItem* m_defaultServer = nullptr;
    int m_pendingServerLists = 0;
    bool m_abandoned = false;
    QList<QPointer<QThread>> m_workers;
};

} // namespace catalogue
