/*
 * Fetches the mod information, then the server list it points to, and shows the result in the
 * view's tree. CheckServerInfo runs the first part in sequence: the gateway with retries, two
 * backup addresses, then the cached list. ApplyModInfo starts the second part, whose outcome
 * arrives later through the signals of m_serverLists and may arm a retry timer. Both parts share
 * the model, and m_showingCachedList records whether its servers came from the cache, so code that
 * clears the list has to reset that flag too.
 */
#include "catalogue/CatalogueRetrieval.h"

#include "catalogue/CatalogueAddresses.h"
#include "catalogue/JsonMembers.h"
#include "catalogue/ServerListSettings.h"
#include "catalogue/ServerTreeFill.h"
#include "net/HttpClient.h"
#include "runlog/RunLog.h"
#include "system/NetworkHelpers.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>
#include <algorithm>

namespace catalogue {

using runlog::WriteLog;

namespace {

const QByteArray kUserAgent = "Mozilla/5.0 (Windows NT 5.1; rv:8.0) Gecko/20100101 Firefox/8.0";

QString stamped(const QString& rest) {
    return runlog::logTimestamp() + rest;
}

} // namespace

CatalogueRetrieval::CatalogueRetrieval(const config::BuildSettings& settings,
                                       localsettings::LocalSettings& localSettings,
                                       runlog::IPrintSink& printer, net::HttpClient& http,
                                       ConfigurationReader readConfiguration, QObject* parent)
    : QObject(parent), m_settings(settings), m_model(settings.ModSubstitution),
      m_localSettings(localSettings), m_printer(printer), m_http(http),
      m_readConfiguration(std::move(readConfiguration)) {
    connect(&m_serverLists, &ServerListFetch::begun, this,
            [this] { print(QStringLiteral("开始请求服务器列表信息")); });
    connect(&m_serverLists, &ServerListFetch::fetched, this,
            &CatalogueRetrieval::serverListFetched);
    connect(&m_serverLists, &ServerListFetch::failed, this,
            &CatalogueRetrieval::serverListFetchFailed);
    // Single shot, because each failed fetch arms the timer anew with a pause of its own.
    m_serverListRetry.setSingleShot(true);
    connect(&m_serverListRetry, &QTimer::timeout, this, [this] {
        WriteLog(stamped(QStringLiteral(" 重新请求 Server 列表")));
        DownLoadSrvList(m_serverListAddress);
    });
}

// Sets a flag that the steps of a check test for themselves. A server list fetch already started
// is not cancelled, and its handlers still run and lower the pending count.
void CatalogueRetrieval::abandon() {
    m_abandoned = true;
    m_serverListRetry.stop();
}

// The pointer is compared but not dereferenced, so null or an entry that has left the list changes
// nothing.
void CatalogueRetrieval::markAvailable(const ServerEntry* server) {
    ServerEntries& servers = m_model.ServerList();
    for (int i = 0; i < servers.Count(); ++i)
        if (servers.Items(i) == server)
            servers.Items(i)->Active = true;
}

void CatalogueRetrieval::print(const QString& text, runlog::MessageKind type) {
    m_printer.Print(text, type);
}

// A later notice replaces one that has not been taken yet.
void CatalogueRetrieval::notify(const QString& text, runlog::MessageKind type) {
    print(text, type);
    m_notice = Notice{text, type};
}

// Waits in a nested event loop, so timers, server list signals and abandon() can run before it
// returns. Callers therefore have to test m_abandoned again afterwards.
void CatalogueRetrieval::waitMs(qint64 ms) {
    if (ms <= 0 || m_abandoned)
        return;
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

// After a successful fetch the result tells whether the mod information named a server list
// address, not whether that list has arrived. On the cache path it tells whether the cached text
// loaded. An unreadable configuration or an abandoned check gives false.
bool CatalogueRetrieval::CheckServerInfo() {
    WriteLog(stamped(QStringLiteral(" 开始获取 Mod 列表")));
    WriteLog(QStringLiteral("CheckServerInfo 3"));
    const auto configuration = m_readConfiguration();
    if (!configuration) {
        WriteLog(QStringLiteral("CheckServerInfo 读取配置失败 ") + configuration.error());
        return false;
    }
    WriteLog(QStringLiteral("CheckServerInfo 5"));
    WriteLog(
        QStringLiteral("AExecutableStructure.ServerListURL(%1)").arg(configuration->ServerListURL));
    WriteLog(QStringLiteral("AExecutableStructure.ServerListURL2(%1)")
                 .arg(configuration->ServerListURL2));
    WriteLog(QStringLiteral("AExecutableStructure.ServerListURL3(%1)")
                 .arg(configuration->ServerListURL3));

    const QString& main = configuration->ServerListURL;
    if (main.isEmpty() || main == QLatin1String("local")) {
        runLocalTestMode();
    } else {
        print(QStringLiteral("正在获取服务器列表..."));
        bool fetched = FetchModListViaGateway(main);
        // Tested before the failure is handled: when the launcher closes, neither the backups nor
        // the cache are tried.
        if (m_abandoned)
            return false;
        if (!fetched) {
            print(QStringLiteral("获取主服务器列表信息失败,正在尝试获取1号备用列表"));
            fetched = FetchModList(configuration->ServerListURL2);
        }
        if (!fetched) {
            print(QStringLiteral("获取1号备用服务器列表信息失败,正在尝试获取2号备用列表"));
            fetched = FetchModList(configuration->ServerListURL3);
        }
        if (!fetched)
            print(QStringLiteral("无法获取服务器列表..."));
        // Called after a failure as well, for the error line it prints; its result counts just
        // when the fetch succeeded.
        const bool result = ReportServerListAddress();
        if (fetched)
            return result;
        // The cached list the tree may show since a failed attempt is loaded
        // afresh, and no attempt is retried any more.
        m_model.ServerList().Clear();
        // The flag has to follow the cleared list, and the notice about retrying no longer holds.
        m_showingCachedList = false;
        m_notice.reset();
    }
    const bool result = LoadServerListText(m_localSettings.CachedServerList);
    if (result)
        print(QStringLiteral("更新登陆器列表完成..."));
    return result;
}

void CatalogueRetrieval::runLocalTestMode() {
    WriteLog(QStringLiteral("CheckServerInfo 7"));
    m_model.setResFolder(kDefaultResFolder);
    for (const char* host : {"127.0.0.1", "192.168.0.1", "192.168.1.1"}) {
        ServerEntry* server = m_model.ServerList().Add();
        server->GroupName = QStringLiteral("本地测试");
        server->Host = QString::fromLatin1(host);
        server->Port = 7000;
        server->DisplayName = QStringLiteral("本地测试(%1:7000)").arg(server->Host);
        server->setImageIndex(1);
    }
    m_localSettings.ReadSettings();
    FillServerTree();
}

// Looks just at the address in the model. The download itself was started by ApplyModInfo and may
// still be running.
bool CatalogueRetrieval::ReportServerListAddress() {
    const QString address = m_model.Modinfo().ServerLstUrl();
    if (address.isEmpty()) {
        print(QStringLiteral("获取登陆器列表失败..."), runlog::MessageKind::Error);
        return false;
    }
    WriteLog(QStringLiteral("登陆器列表 ") + address);
    print(QStringLiteral("更新登陆器列表完成..."));
    return true;
}

// The gateway address is signed once, so each attempt sends the same time; the document addresses
// in the answer are signed when their turn comes. The wait and the abandon test are handed in as
// callbacks, which leaves the retry rule to AskGatewayWithRetries.
bool CatalogueRetrieval::FetchModListViaGateway(const QString& mainAddress) {
    const QString address =
        GatewayAddress(mainAddress, m_settings.CatalogueSignKey, sys::LocalToUnixTime());
    return AskGatewayWithRetries(
        m_timing,
        [&] {
            const GatewayAnswer answer = QueryGateway(address);
            if (answer != GatewayAnswer::Loaded)
                showCachedListWhileRetrying();
            return answer;
        },
        [this](qint64 ms) { waitMs(ms); }, [this] { return m_abandoned; });
}

void CatalogueRetrieval::showCachedListWhileRetrying() {
    if (m_abandoned)
        return;
    // Done on each failed attempt, ahead of the announcement test, because an attempt that reached
    // ApplyModInfo has cleared the model and the cached servers must be put back. The message
    // itself appears once in the object's life: the first exchange returns false, later ones true.
    const bool shown = showCachedServerList();
    if (std::exchange(m_retryAnnounced, true))
        return;
    notify(shown ? QStringLiteral("暂时无法获取服务器列表,先显示上次的服务器列表,正在重试...")
                 : QStringLiteral("暂时无法获取服务器列表,正在重试..."),
           runlog::MessageKind::Warning);
}

bool CatalogueRetrieval::showCachedServerList() {
    if (m_localSettings.CachedServerList.isEmpty())
        return false;
    // While the flag is set the list is left alone, so repeated failures don't rebuild the tree. A
    // cached text that doesn't load leaves the flag false, and the next call tries again.
    if (!m_showingCachedList) {
        m_model.ServerList().Clear();
        m_showingCachedList = LoadServerListText(m_localSettings.CachedServerList);
    }
    return m_showingCachedList;
}

// Blocks the calling thread until the answer or the deadline. An abandoned check gets a failure
// without a request, which lets the callers treat closing like a failed fetch.
base::Result<QString> CatalogueRetrieval::requestModText(const QString& address) {
    if (m_abandoned)
        return base::Result<QString>::failure(QStringLiteral("the launcher is closing"));
    const auto response = m_http.fetch(net::HttpRequest::get(QUrl(address))
                                           .withUserAgent(kUserAgent)
                                           .withNoCache()
                                           .withDeadline(m_timing.requestDeadlineMs));
    if (!response)
        return base::Result<QString>::failure(response.error());
    return net::utf8Text(response->body);
}

// The gateway answers with a JSON object whose "data" array lists document addresses. They are
// signed and tried in order until one loads.
GatewayAnswer CatalogueRetrieval::QueryGateway(const QString& address) {
    WriteLog(stamped(QStringLiteral(" 请求 Mod 列表")));
    const auto text = requestModText(address);
    if (!text) {
        WriteLog(stamped(QStringLiteral(" 请求 Mod 列表失败 ")) + text.error());
        return GatewayAnswer::RequestFailed;
    }
    WriteLog(stamped(QStringLiteral(" 处理 Mod 列表 ")) + runlog::logExcerpt(*text));
    const auto document = parseDocument(*text);
    if (!document || !document->value(QLatin1String("data")).isArray())
        return GatewayAnswer::NotLoaded;
    // Covers an empty array. Otherwise the last address decides: RequestFailed followed by
    // NotLoaded gives NotLoaded.
    GatewayAnswer answer = GatewayAnswer::NotLoaded;
    for (const QJsonValue& element : document->value(QLatin1String("data")).toArray()) {
        answer = FetchSignedModList(DocumentAddress(valueText(element), DocumentKind::ModList,
                                                    m_settings.CatalogueSignKey,
                                                    sys::LocalToUnixTime()));
        if (answer == GatewayAnswer::Loaded)
            return answer;
    }
    return answer;
}

// The model is touched just when text arrived, so a failed request leaves the servers shown so far
// in place.
std::optional<bool> CatalogueRetrieval::fetchAndApply(const QString& address) {
    WriteLog(stamped(QStringLiteral(" 请求 Mod 列表")));
    const auto text = requestModText(address);
    if (!text) {
        WriteLog(stamped(QStringLiteral(" 请求 Mod 列表失败 ")) + text.error());
        return std::nullopt;
    }
    WriteLog(stamped(QStringLiteral(" 处理 Mod 列表")));
    const bool applied = ApplyModInfo(*text);
    WriteLog(stamped(QStringLiteral(" 读取 Mod 列表")));
    return applied;
}

// Keeps a failed request apart from a document that didn't load, a difference FetchModList folds
// into false.
GatewayAnswer CatalogueRetrieval::FetchSignedModList(const QString& address) {
    const auto applied = fetchAndApply(address);
    if (!applied)
        return GatewayAnswer::RequestFailed;
    return *applied ? GatewayAnswer::Loaded : GatewayAnswer::NotLoaded;
}

// Backup addresses are asked directly, as configured: no signature, no gateway step and a single
// attempt. An empty one counts as failed without a request.
bool CatalogueRetrieval::FetchModList(const QString& address) {
    if (address.isEmpty())
        return false;
    // An answer that is no mod information (a portal's page) is a failed
    // attempt like no answer: the next backup or the cache may still serve.
    const auto applied = fetchAndApply(address);
    if (applied && !*applied)
        WriteLog(stamped(QStringLiteral(" 回答不是 Mod 列表 ")) + address);
    return applied.value_or(false);
}

// Replaces what the model holds with the document in `text` and starts the server list download if
// an address came with it. Flag and notice are reset along with the model, since both describe the
// list shown before.
bool CatalogueRetrieval::ApplyModInfo(const QString& text) {
    m_model.Clear();
    m_showingCachedList = false;
    m_notice.reset();
    // The stored serial has to be in the trust before the document is loaded, and it is raised
    // afterwards but not lowered. With 12 stored, an accepted 15 is saved, while an accepted 12
    // writes nothing.
    if (m_model.DigestsRequired()) {
        UpdateTrust trust = m_model.updateTrust();
        trust.lowestSerial = m_localSettings.ReadUpdateSerial();
        m_model.setUpdateTrust(std::move(trust));
    }
    const bool result = m_model.LoadModInfoFromJSONString(text, m_gameType);
    if (const auto serial = m_model.AcceptedSerial();
        serial && *serial > m_model.updateTrust().lowestSerial)
        m_localSettings.SaveUpdateSerial(*serial);
    const QString address = m_model.Modinfo().ServerLstUrl();
    WriteLog(stamped(QStringLiteral(" ModeInfo.ServerList: ")) + address);
    if (!address.isEmpty()) {
        WriteLog(stamped(QStringLiteral(" 准备下载 Server 列表")));
        DownLoadSrvList(address);
    } else {
        WriteLog(QStringLiteral("ModeInfo.ServerList: 无效"));
    }
    return result;
}

// Starts a fetch and returns; serverListFetched or serverListFetchFailed ends it later. An empty
// address leaves a scheduled retry as it was.
void CatalogueRetrieval::DownLoadSrvList(const QString& address) {
    WriteLog(QStringLiteral("DownLoadSrvList ") + address);
    if (address.isEmpty())
        return;
    // A retry still waiting would ask for the list a second time. The address is stored unsigned,
    // so that a retry is signed with its own time.
    m_serverListRetry.stop();
    m_serverListAddress = address;
    const QUrl url(DocumentAddress(address, DocumentKind::ServerList, m_settings.CatalogueSignKey,
                                   sys::LocalToUnixTime()));
    // Counted before the start; both end handlers take it back before they emit
    // serverListFetchEnded.
    ++m_pendingServerLists;
    m_serverLists.start(url, m_timing.requestDeadlineMs);
}

void CatalogueRetrieval::serverListFetched(const QString& text) {
    --m_pendingServerLists;
    // The cached list the tree showed meanwhile gives way to the answer.
    m_model.ServerList().Clear();
    m_showingCachedList = false;
    if (loadServerList(text)) {
        // Must come before the tree is filled, because FillServerTree may leave a new notice that
        // the saved server is gone.
        m_notice.reset();
        FillServerTree();
        m_serverListRetryPauseMs = 0;
        print(QStringLiteral("服务器列表信息获取完毕"));
    } else {
        // Drops whatever the unusable text left in the list. As the flag is already false, the
        // cached servers are then loaded afresh.
        m_model.ServerList().Clear();
        serverListUnavailable();
    }
    Q_EMIT serverListFetchEnded();
}

void CatalogueRetrieval::serverListFetchFailed() {
    --m_pendingServerLists;
    serverListUnavailable();
    Q_EMIT serverListFetchEnded();
}

// Common end of a failed request and an unusable answer. After abandon() it neither tells the
// player nor arms the timer.
void CatalogueRetrieval::serverListUnavailable() {
    if (m_abandoned)
        return;
    if (showCachedServerList())
        notify(QStringLiteral("获取服务器列表失败,已显示上次的服务器列表,稍后重试"),
               runlog::MessageKind::Warning);
    else
        notify(QStringLiteral("获取服务器列表失败,稍后重试"), runlog::MessageKind::Error);
    // The pause doubles up to the cap, and a loaded list sets it back to 0. With a first pause of
    // 1000 ms and a cap of 5000 ms it would run 1000, 2000, 4000, 5000, 5000.
    m_serverListRetryPauseMs =
        m_serverListRetryPauseMs == 0
            ? m_timing.serverListRetryMs
            : std::min(2 * m_serverListRetryPauseMs, m_timing.serverListRetryCapMs);
    m_serverListRetry.start(std::chrono::milliseconds(m_serverListRetryPauseMs));
}

bool CatalogueRetrieval::loadServerList(const QString& text) {
    WriteLog(stamped(QStringLiteral(" 载入服务器信息-字符串")));
    const bool result = m_model.LoadServerListFromJSONString(text);
    ApplyServerListSettings(m_model, m_localSettings);
    // Just a text that loaded replaces the cache, so a bad answer can't destroy the last usable
    // list. The tree isn't filled here; that is left to the callers.
    if (result) {
        m_localSettings.CachedServerList = text;
        m_localSettings.SaveServerListCache();
    }
    return result;
}

// If `text` doesn't load, the cached list is put into the model instead, yet the result still
// speaks of `text` alone. The tree is filled in both cases.
bool CatalogueRetrieval::LoadServerListText(const QString& text) {
    const bool result = loadServerList(text);
    if (!result)
        m_model.LoadServerListFromJSONString(m_localSettings.CachedServerList);
    FillServerTree();
    return result;
}

// View, page and tree may each be null. The page is opened even when there is no tree to fill.
void CatalogueRetrieval::FillServerTree() {
    IWebPage* page = m_view ? m_view->webPage() : nullptr;
    WriteLog(QStringLiteral("开始载入游戏官网 ") + (page ? page->address() : QString()));
    if (page)
        page->openSilently();
    WriteLog(QStringLiteral("载入游戏列表-开始 ") + runlog::logTimestamp());
    IServerTree* tree = m_view ? m_view->serverTree() : nullptr;
    // Cleared before the tree is tested, so that without a tree defaultServer() gives null, not an
    // entry of an earlier list.
    m_defaultServer = nullptr;
    if (!tree)
        return;

    const qint32 selectedId = m_localSettings.SelectedServerId;
    const TreeDefault chosen = FillTree(*tree, m_model.ServerList(), selectedId);
    m_defaultServer = chosen.server;
    if (chosen.savedServerGone) {
        WriteLog(QStringLiteral("服务器 %1 已不在列表中").arg(selectedId));
        notify(QStringLiteral("上次选择的服务器已不在列表中,已选择默认服务器"),
               runlog::MessageKind::Warning);
    }

    if (tree->nodeCount() == 0)
        return;
    if (m_view)
        m_view->EnableAccountButtons(false);
    if (m_defaultServer) {
        WriteLog(stamped(QStringLiteral("  设置默认服务器  %1").arg(selectedId)));
        tree->setTopItem(chosen.group);
        tree->select(chosen.node);
    }
    WriteLog(QStringLiteral("载入游戏列表-完成 ") + runlog::logTimestamp());
    // Just a request is noted here; the connection is left to whoever calls takeConnectionRequest,
    // outside the filling of the tree.
    if (tree->isEnabled())
        m_connectionRequested = true;
}

} // namespace catalogue
