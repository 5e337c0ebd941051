#include "catalogue/CatalogueRetrieval.h"

#include "app/core/RunLog.h"
#include "catalogue/JsonMembers.h"
#include "net/HttpClient.h"
#include "platform/MD5.h"
#include "system/NetworkHelpers.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QThread>
#include <QTimer>

namespace catalogue {

using core::WriteLog;

namespace {

const QByteArray kUserAgent = "Mozilla/5.0 (Windows NT 5.1; rv:8.0) Gecko/20100101 Firefox/8.0";

QString stamped(const QString& rest) {
    return core::logTimestamp() + rest;
}

// Everything from the first "/" after the host up to a "?" or "#".
QString addressPath(const QString& address) {
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    const qsizetype slash = address.indexOf(QLatin1Char('/'), scheme < 0 ? 0 : scheme + 3);
    if (slash < 0)
        return QString();
    qsizetype end = address.size();
    for (QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = address.indexOf(stop, slash);
        if (at >= 0)
            end = std::min(end, at);
    }
    return address.mid(slash, end - slash);
}

QString withoutFirst(QString text, const QString& part) {
    const qsizetype at = text.indexOf(part);
    if (at >= 0)
        text.remove(at, part.size());
    return text;
}

} // namespace

QString GatewayAddress(const QString& mainAddress, const QString& signKey, qint64 time) {
    const QString t = QString::number(time);
    const QString sign =
        platform::MD5LowerHex(QStringLiteral("key=") + signKey + QStringLiteral("&time=") + t);
    return mainAddress + QStringLiteral("?time=") + t + QStringLiteral("&sign=") + sign +
           QStringLiteral("&type=getaway");
}

QString DocumentAddress(const QString& address, DocumentKind kind, const QString& signKey,
                        qint64 time) {
    const QString variant = kind == DocumentKind::ModList
                                ? QStringLiteral("/gsl/auth/mod_list_auth")
                                : QStringLiteral("/gsl/auth/server_list_auth");
    const QString data =
        withoutFirst(withoutFirst(addressPath(address), variant), QStringLiteral("/gsl/main/"));
    const QString t = QString::number(time);
    const QString sign =
        platform::MD5LowerHex(QStringLiteral("data=") + data + QStringLiteral("&key=") + signKey +
                              QStringLiteral("&time=") + t);
    return address + QStringLiteral("?time=") + t + QStringLiteral("&sign=") + sign;
}

QList<QList<TServerItem*>> GroupServers(const TServerList& servers) {
    QList<QList<TServerItem*>> groups;
    QList<bool> placed(servers.Count(), false);
    for (int first = 0; first < servers.Count(); ++first) {
        if (placed[first])
            continue;
        QList<TServerItem*> group;
        const QString name = servers.Items(first)->GroupName;
        for (int i = first; i < servers.Count(); ++i) {
            if (!placed[i] && servers.Items(i)->GroupName == name) {
                placed[i] = true;
                group.append(servers.Items(i));
            }
        }
        groups.append(group);
    }
    return groups;
}

CatalogueRetrieval::CatalogueRetrieval(const core::BuildSettings& settings, TServerInfo& model,
                                       QString& gameType, core::TLocalSettings& localSettings,
                                       core::IPrintSink& printer,
                                       ConfigurationReader readConfiguration, QObject* parent)
    : QObject(parent), m_settings(settings), m_model(model), m_gameType(gameType),
      m_localSettings(localSettings), m_printer(printer),
      m_readConfiguration(std::move(readConfiguration)) {}

CatalogueRetrieval::~CatalogueRetrieval() {
    // Ends the local event loop of a fetch still running; its answer is dropped.
    for (const QPointer<QThread>& worker : std::as_const(m_workers)) {
        if (worker) {
            worker->quit();
            worker->wait();
        }
    }
}

void CatalogueRetrieval::print(const QString& text, core::TMessageType type) {
    m_printer.Print(text, type);
}

void CatalogueRetrieval::waitMs(qint64 ms) {
    if (ms <= 0 || m_abandoned)
        return;
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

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
        bool fetched = FetchModListViaGateway(main);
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
        const bool result = ReportServerListAddress();
        if (fetched)
            return result;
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
        TServerItem* server = m_model.ServerList().Add();
        server->GroupName = QStringLiteral("本地测试");
        server->Host = QString::fromLatin1(host);
        server->Port = 7000;
        server->DisplayName = QStringLiteral("本地测试(%1:7000)").arg(server->Host);
        server->setImageIndex(1);
    }
    m_localSettings.ReadSettings();
    FillServerTree();
}

bool CatalogueRetrieval::ReportServerListAddress() {
    const QString address = m_model.Modinfo().ServerLstUrl();
    if (address.isEmpty()) {
        print(QStringLiteral("获取登陆器列表失败..."), core::mtError);
        return false;
    }
    WriteLog(QStringLiteral("登陆器列表 ") + address);
    print(QStringLiteral("更新登陆器列表完成..."));
    return true;
}

bool CatalogueRetrieval::FetchModListViaGateway(const QString& mainAddress) {
    QElapsedTimer clock;
    clock.start();
    const QString address =
        GatewayAddress(mainAddress, m_settings.CatalogueSignKey, sys::LocalToUnixTime());
    int attempts = 0;
    qint64 last = -1; // no attempt yet, or the next one may start at once
    for (;;) {
        if (m_abandoned || clock.elapsed() > m_timing.overallMs)
            return false;
        if (last >= 0 && clock.elapsed() - last <= m_timing.betweenAttemptsMs) {
            waitMs(m_timing.betweenAttemptsMs - (clock.elapsed() - last) + 1);
            continue;
        }
        last = clock.elapsed();
        ++attempts;
        const int answer = QueryGateway(address);
        if (answer == 1)
            return true;
        if (attempts >= m_timing.maxAttempts)
            return false;
        if (answer == -1)
            last = -1;
    }
}

base::Result<QString> CatalogueRetrieval::requestModText(const QString& address) {
    if (m_abandoned)
        return base::Result<QString>::failure(QStringLiteral("the launcher is closing"));
    net::HttpClient client;
    const auto response =
        client.fetch(net::HttpRequest::get(QUrl(address)).withUserAgent(kUserAgent).withNoCache());
    if (!response)
        return base::Result<QString>::failure(response.error());
    return net::utf8Text(response->body);
}

int CatalogueRetrieval::QueryGateway(const QString& address) {
    WriteLog(stamped(QStringLiteral(" 请求 Mod 列表")));
    const auto text = requestModText(address);
    if (!text) {
        WriteLog(stamped(QStringLiteral(" 请求 Mod 列表失败 ")) + text.error());
        return -1;
    }
    WriteLog(stamped(QStringLiteral(" 处理 Mod 列表 ")) + *text);
    const auto document = parseDocument(*text);
    if (!document || !document->value(QLatin1String("data")).isArray())
        return 0;
    int answer = 0;
    for (const QJsonValue& element : document->value(QLatin1String("data")).toArray()) {
        answer = FetchSignedModList(DocumentAddress(valueText(element), DocumentKind::ModList,
                                                    m_settings.CatalogueSignKey,
                                                    sys::LocalToUnixTime()));
        if (answer == 1)
            return 1;
    }
    return answer;
}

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

int CatalogueRetrieval::FetchSignedModList(const QString& address) {
    const auto applied = fetchAndApply(address);
    return !applied ? -1 : (*applied ? 1 : 0);
}

bool CatalogueRetrieval::FetchModList(const QString& address) {
    // A backup counts once it answered, whether or not its document loaded.
    return !address.isEmpty() && fetchAndApply(address).has_value();
}

bool CatalogueRetrieval::ApplyModInfo(const QString& text) {
    m_model.Clear();
    const bool result = m_model.LoadModInfoFromJSONString(text, m_gameType);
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

void CatalogueRetrieval::DownLoadSrvList(const QString& address) {
    WriteLog(QStringLiteral("DownLoadSrvList ") + address);
    if (address.isEmpty())
        return;
    const QUrl url(DocumentAddress(address, DocumentKind::ServerList, m_settings.CatalogueSignKey,
                                   sys::LocalToUnixTime()));
    ++m_pendingServerLists;
    QThread* worker = QThread::create([this, url] {
        QMetaObject::invokeMethod(
            this, [this] { print(QStringLiteral("开始请求服务器列表信息")); },
            Qt::QueuedConnection);
        WriteLog(stamped(QStringLiteral(" 请求 Server 列表")));
        net::HttpClient client;
        const auto response = client.fetch(net::HttpRequest::get(url));
        if (!response) {
            WriteLog(QStringLiteral("下载服务器列表信息失败, 原因:%1").arg(response.error()));
            QMetaObject::invokeMethod(
                this,
                [this] {
                    --m_pendingServerLists;
                    Q_EMIT serverListFetchEnded();
                },
                Qt::QueuedConnection);
            return;
        }
        WriteLog(stamped(QStringLiteral(" 读取 Server 列表")));
        const QString text = net::utf8Text(response->body);
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                LoadServerListText(text);
                print(QStringLiteral("服务器列表信息获取完毕"));
                --m_pendingServerLists;
                Q_EMIT serverListFetchEnded();
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_workers.removeAll(nullptr);
    m_workers.append(worker);
    worker->start();
}

bool CatalogueRetrieval::LoadServerListText(const QString& text) {
    WriteLog(stamped(QStringLiteral(" 载入服务器信息-字符串")));
    const bool result = m_model.LoadServerListFromJSONString(text);
    m_localSettings.FullScreen = m_model.FullScreen;
    m_localSettings.WaitVBlank = m_model.VBlank;
    m_localSettings.Do3D = m_model.Do3D;
    if (m_model.ClassicsUI)
        m_localSettings.InterfaceStyle = 0;
    if (m_model.DisplaySize == ds1024) {
        m_localSettings.ScreenWidth = 1024;
        m_localSettings.ScreenHeight = 768;
    } else if (m_model.DisplaySize == ds800) {
        m_localSettings.ScreenWidth = 800;
        m_localSettings.ScreenHeight = 600;
    }
    m_localSettings.ReadSettings();
    if (result) {
        m_localSettings.CachedServerList = text;
        m_localSettings.SaveServerListCache();
    } else {
        m_model.LoadServerListFromJSONString(m_localSettings.CachedServerList);
    }
    FillServerTree();
    return result;
}

void CatalogueRetrieval::FillServerTree() {
    IWebPage* page = m_view ? m_view->webPage() : nullptr;
    WriteLog(QStringLiteral("开始载入游戏官网 ") + (page ? page->address() : QString()));
    if (page)
        page->openSilently();
    WriteLog(QStringLiteral("载入游戏列表-开始 ") + core::logTimestamp());
    IServerTree* tree = m_view ? m_view->serverTree() : nullptr;
    m_defaultServer = nullptr;
    if (!tree)
        return;

    tree->beginUpdate();
    tree->clear();
    const int images = tree->imageCount();
    const qint32 selectedId = m_localSettings.SelectedServerId;
    ITreeNode* defaultNode = nullptr;
    ITreeNode* defaultGroup = nullptr;
    for (const QList<TServerItem*>& group : GroupServers(m_model.ServerList())) {
        ITreeNode* groupNode = tree->addTopLevel(group.constFirst()->GroupName);
        if (images > 0) {
            groupNode->setImageIndex(0);
            groupNode->setSelectedIndex(0);
        }
        for (TServerItem* server : group) {
            ITreeNode* node =
                groupNode->addChild(server->DisplayName + server->StateText(), server);
            // Bound, so that freeing the server (a new document clears the model)
            // removes its node.
            server->setNode(node);
            const bool hasImage =
                images > 0 && server->ImageIndex() >= 0 && server->ImageIndex() < images;
            node->setImageIndex(hasImage ? server->ImageIndex() : -1);
            node->setSelectedIndex(hasImage ? server->ImageIndex() : -1);
            const bool chosen = selectedId != 0 ? decimalInteger(server->Srvid) == selectedId
                                                : m_defaultServer == nullptr;
            if (chosen) {
                m_defaultServer = server;
                defaultNode = node;
                defaultGroup = groupNode;
            }
        }
    }
    tree->expandAll();
    tree->endUpdate();

    if (tree->nodeCount() == 0)
        return;
    if (m_view)
        m_view->EnableAccountButtons(false);
    if (m_defaultServer) {
        WriteLog(stamped(QStringLiteral("  设置默认服务器  %1").arg(selectedId)));
        tree->setTopItem(defaultGroup);
        tree->select(defaultNode);
    }
    WriteLog(QStringLiteral("载入游戏列表-完成 ") + core::logTimestamp());
    if (tree->isEnabled())
        m_connectionRequested = true;
}

} // namespace catalogue
