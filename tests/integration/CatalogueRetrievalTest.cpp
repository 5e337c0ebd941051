/*
 * Runs the catalogue retrieval inside the test process against a fake service, from the gateway
 * through the mod information to the server list, and checks the lines printed, the tree shown and
 * the list kept as cache. A test prepares the service's answers, stores the addresses in the
 * configuration that the retrieval reads through a callback, and calls CheckServerInfo. The server
 * list arrives afterwards from a worker, so the event loop must run before its effects can be
 * checked. Many tests break one link of the chain to see which fallback takes over: another
 * attempt, a backup address or the cached list. The final test checks the signed addresses alone,
 * without a service.
 */
#include "catalogue/CatalogueRetrieval.h"

#include "catalogue/CatalogueAddresses.h"
#include "catalogue/MemoryServerTree.h"
#include "crypto/MD5.h"
#include "net/HttpClient.h"
#include "peers/FakeCatalogueService.h"
#include "support/DrippingHttpServer.h"
#include "support/RecordingPrinter.h"
#include "support/Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace catalogue;
using testsupport::RecordingPrinter;

namespace {

// Chosen so that ordering and defaults show. The groups start with tag 2 while the servers start
// with tag 1, and server 201 has no srvip, only a mainsrvid. Loaded into a tree it makes five
// nodes, two groups and three servers; states 1, 2 and 3 show as 新服, 畅通 and 爆满.
const char* kServerList =
    R"({"srvRoot":"zone","serverGroup":[{"tag":2,"name":"网通"},{"tag":1,"name":"电信"}],
    "custom":{"hideCopyright":0},
    "serverData":[{"tag":1,"srvid":"101","srvname":"电信一区","srvip":"127.0.0.1","port":"7000","state":2},
                  {"tag":2,"srvid":"201","srvname":"网通一区","mainsrvid":5,"port":"7100","state":1},
                  {"tag":2,"srvid":"202","srvname":"网通二区","srvip":"127.0.0.2","port":"7101","state":3}]})";

// Builds mod information that points to the given server list. An empty address gives a document
// that can be read but leads nowhere.
QByteArray modList(const QString& serverListAddress) {
    return QStringLiteral(
               R"({"resVer":"7","gameType":"vq25D","modData":[{"srvlist":"%1","winURL":"http://pkg/"}]})")
        .arg(serverListAddress)
        .toUtf8();
}

struct View : ICatalogueView {
    IServerTree* serverTree() override { return &tree; }
    // There is no web page here, so the retrieval has to manage with a null one.
    IWebPage* webPage() override { return nullptr; }
    void EnableAccountButtons(bool enable) override { accountButtons.append(enable); }
    MemoryServerTree tree{4};
    // Keeps each call in order, so a test can check how often the buttons were switched as well as
    // how.
    QList<bool> accountButtons;
};

// The retrieval is declared last and so is destroyed first, while the view, printer, client and
// local settings it was given still exist.
class CatalogueRetrievalTest : public ::testing::Test {
protected:
    CatalogueRetrievalTest()
        : m_service(m_settings.CatalogueSignKey),
          m_local(m_dir.path() + QDir::separator(), QStringLiteral("测试"), m_keys),
          m_retrieval(m_settings, m_local, m_printer, m_http, [this] { return m_config; }) {
        m_retrieval.setView(&m_view);
        // The second value is the pause between attempts in milliseconds and the third is the
        // number of attempts: four requests with three pauses of 150 ms take at least 450 ms.
        m_retrieval.setTiming({20000, 150, 4});
    }

    void useAddresses(const QString& main, const QString& backup1 = {},
                      const QString& backup2 = {}) {
        config::OperatorConfiguration config;
        config.ServerListURL = main;
        config.ServerListURL2 = backup1;
        config.ServerListURL3 = backup2;
        // The retrieval's callback returns the current m_config, so calling this again redirects
        // the next check of the same object.
        m_config = config;
    }

    // A check whose mod information leads to a server list that is gone.
    void checkWithAMissingServerList() {
        m_service.serveGateway(QStringLiteral("/gateway"),
                               {m_service.url(QStringLiteral("/gsl/auth/mod_list_auth"))});
        m_service.serveModList(QStringLiteral("/gsl/auth/mod_list_auth"),
                               modList(m_service.url(QStringLiteral("/gone.json"))));
        m_service.failWith(QStringLiteral("/gone.json"), 404);
        useAddresses(m_service.url(QStringLiteral("/gateway")));
        // True although the list itself is gone: the result covers the mod information, and the
        // server list is still on its way. A failed ASSERT leaves only this helper, so the caller
        // wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(m_retrieval.CheckServerInfo());
        waitForServerList();
    }

    // Waits for the server list worker, serving the fake meanwhile.
    void waitForServerList() {
        // If the worker has already ended, its signal will not come again and the loop would sit
        // until the timeout.
        if (m_retrieval.pendingServerLists() == 0)
            return;
        QEventLoop loop;
        // The loop is the connection's context, so the connection ends with it and no later signal
        // can reach a loop that is gone.
        QObject::connect(&m_retrieval, &CatalogueRetrieval::serverListFetchEnded, &loop, [&] {
            if (m_retrieval.pendingServerLists() == 0)
                loop.quit();
        });
        // Turns a signal that never comes into a failed check below instead of a test that hangs.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_EQ(m_retrieval.pendingServerLists(), 0);
    }

    // Flattens the tree into one list, with two spaces marking a server under its group, so that
    // order and grouping can be compared in one step.
    QStringList treeTexts() const {
        QStringList texts;
        for (const auto& group : m_view.tree.roots()) {
            texts.append(group->text());
            for (const auto& child : group->children())
                texts.append(QStringLiteral("  ") + child->text());
        }
        return texts;
    }

    const config::BuildSettings& m_settings = config::BuildSettings::compiledIn();
    const config::KeyRing m_keys{m_settings};
    QTemporaryDir m_dir;
    peers::FakeCatalogueService m_service;
    RecordingPrinter m_printer;
    localsettings::LocalSettings m_local;
    // Starts as a valid but empty configuration; useAddresses replaces it.
    base::Result<config::OperatorConfiguration> m_config = config::OperatorConfiguration();
    View m_view;
    net::HttpClient m_http;
    CatalogueRetrieval m_retrieval;
};

} // namespace

TEST_F(CatalogueRetrievalTest, GatewayLeadsToTheFirstDocumentThatLoadsAndTheServerTree) {
    // The gateway names this broken address first, so the retrieval has to move on to the second
    // one by itself.
    m_service.failWith(QStringLiteral("/gsl/auth/mod_list_auth/broken"), 500);
    m_service.serveModList(
        QStringLiteral("/gsl/auth/mod_list_auth"),
        modList(m_service.url(QStringLiteral("/gsl/auth/server_list_auth/zone.json"))));
    m_service.serveServerList(QStringLiteral("/gsl/auth/server_list_auth/zone.json"), kServerList);
    m_service.serveGateway(QStringLiteral("/gateway"),
                           {m_service.url(QStringLiteral("/gsl/auth/mod_list_auth/broken")),
                            m_service.url(QStringLiteral("/gsl/auth/mod_list_auth"))});
    useAddresses(m_service.url(QStringLiteral("/gateway")));

    ASSERT_TRUE(m_retrieval.CheckServerInfo());
    waitForServerList();

    // The fake verifies each signature, so a zero here shows that the retrieval and the service
    // agree on how to sign.
    EXPECT_EQ(m_service.rejectedSignatures(), 0);
    EXPECT_EQ(m_service.requestCount(QStringLiteral("/gateway")), 1);
    // The three requests of the UI thread share its connection; the server
    // list's worker has one of its own.
    EXPECT_EQ(m_service.http().connectionCount(), 2);
    EXPECT_EQ(m_retrieval.gameType(), QStringLiteral("vq25D"));
    EXPECT_EQ(m_printer.texts(), (QStringList{QStringLiteral("正在获取服务器列表..."),
                                              QStringLiteral("更新登陆器列表完成..."),
                                              QStringLiteral("开始请求服务器列表信息"),
                                              QStringLiteral("服务器列表信息获取完毕")}));
    // Groups in the order their names first occur, servers reversed within a document group.
    EXPECT_EQ(treeTexts(), (QStringList{QStringLiteral("网通"), QStringLiteral("  网通二区-爆满"),
                                        QStringLiteral("  网通一区-新服"), QStringLiteral("电信"),
                                        QStringLiteral("  电信一区-畅通")}));
    // Server 201 gives no srvip, so its host is made from mainsrvid 5 and srvRoot "zone": s5-zone.
    EXPECT_EQ(m_retrieval.model().ServerList().Items(1)->Host, QStringLiteral("s5-zone"));
    // No saved server: the first server is the default, its group scrolled to the top.
    ASSERT_NE(m_view.tree.selected, nullptr);
    EXPECT_EQ(m_view.tree.selected->text(), QStringLiteral("网通二区-爆满"));
    EXPECT_EQ(m_view.tree.topItem->text(), QStringLiteral("网通"));
    EXPECT_EQ(m_view.tree.selected->imageIndex, 1);
    // Switched off once; the retrieval does not switch the buttons on again by itself.
    EXPECT_EQ(m_view.accountButtons, QList<bool>{false});
    // Taking the request also clears it, so one loaded list leads to one connection at most.
    EXPECT_TRUE(m_retrieval.takeConnectionRequest());
    EXPECT_FALSE(m_retrieval.takeConnectionRequest());
    // The list loaded, so it is the new cache; the display defaults came with it.
    EXPECT_EQ(m_local.CachedServerList, QString::fromUtf8(kServerList));
    EXPECT_TRUE(QFile::exists(m_local.cacheFilePath()));
    EXPECT_EQ(m_local.ScreenWidth, 1024);
}

TEST_F(CatalogueRetrievalTest, UnreadableGatewayIsRetriedAfterAPauseThenTheBackupsServe) {
    // The gateway does answer, only not with anything usable. Unlike an unreachable address, this
    // makes the retrieval pause before it asks again.
    m_service.serveGatewayText(QStringLiteral("/gateway"), "<html>maintenance</html>");
    // An empty address inside otherwise good mod information: the backup is accepted, but there is
    // no list to go on with.
    m_service.servePlain(QStringLiteral("/backup1.json"), modList(QString()));
    useAddresses(m_service.url(QStringLiteral("/gateway")),
                 m_service.url(QStringLiteral("/backup1.json")));

    QElapsedTimer clock;
    clock.start();
    // The backup answered (so the catalogue counts as fetched) but names no server list.
    EXPECT_FALSE(m_retrieval.CheckServerInfo());
    // Four attempts have three pauses between them, so at least 450 ms must pass.
    EXPECT_GE(clock.elapsed(), 3 * 150);
    EXPECT_EQ(m_service.requestCount(QStringLiteral("/gateway")), 4);
    EXPECT_EQ(m_service.requestCount(QStringLiteral("/backup1.json")), 1);
    // What is waited for is said before the first answer and after it.
    EXPECT_EQ(m_printer.texts(),
              (QStringList{QStringLiteral("正在获取服务器列表..."),
                           QStringLiteral("暂时无法获取服务器列表,正在重试..."),
                           QStringLiteral("获取主服务器列表信息失败,正在尝试获取1号备用列表"),
                           QStringLiteral("获取登陆器列表失败...")}));
    // A retry still under way is a warning; only giving up is an error.
    EXPECT_EQ(m_printer.lines[1].type, runlog::MessageKind::Warning);
    EXPECT_EQ(m_printer.lines[3].type, runlog::MessageKind::Error);
}

TEST_F(CatalogueRetrievalTest, UnreachableServiceFallsBackOnTheCachedList) {
    m_local.CachedServerList = QString::fromUtf8(kServerList);
    // Server 101 is not the first in the tree, so selecting it proves that the saved choice
    // outweighs the default.
    m_local.SelectedServerId = 101;
    // Nothing listens on the closed port, so the connection fails at once. The first backup is not
    // served either, and the second is left empty.
    useAddresses(QStringLiteral("http://127.0.0.1:%1/gateway").arg(peers::closedPort()),
                 m_service.url(QStringLiteral("/missing.json")));

    QElapsedTimer clock;
    clock.start();
    // True although every address failed, because the cached list could be loaded.
    EXPECT_TRUE(m_retrieval.CheckServerInfo());
    EXPECT_LT(clock.elapsed(), 150 * 3); // unreachable: the attempts follow at once
    EXPECT_EQ(m_printer.texts(),
              (QStringList{
                  QStringLiteral("正在获取服务器列表..."),
                  QStringLiteral("暂时无法获取服务器列表,先显示上次的服务器列表,正在重试..."),
                  QStringLiteral("获取主服务器列表信息失败,正在尝试获取1号备用列表"),
                  QStringLiteral("获取1号备用服务器列表信息失败,正在尝试获取2号备用列表"),
                  QStringLiteral("无法获取服务器列表..."), QStringLiteral("获取登陆器列表失败..."),
                  QStringLiteral("更新登陆器列表完成...")}));
    ASSERT_NE(m_view.tree.selected, nullptr);
    EXPECT_EQ(m_view.tree.selected->text(), QStringLiteral("电信一区-畅通"));
    EXPECT_EQ(m_view.tree.topItem->text(), QStringLiteral("电信"));
}

TEST_F(CatalogueRetrievalTest, AnAnswerThatIsNoServerListKeepsTheCache) {
    m_local.CachedServerList = QString::fromUtf8(kServerList);
    m_service.serveGateway(QStringLiteral("/gateway"),
                           {m_service.url(QStringLiteral("/gsl/auth/mod_list_auth"))});
    m_service.serveModList(QStringLiteral("/gsl/auth/mod_list_auth"),
                           modList(m_service.url(QStringLiteral("/refused.json"))));
    // Well-formed JSON without any serverData. It must count as a failed list; taking it as an
    // empty one would wipe the cache.
    m_service.serveServerList(QStringLiteral("/refused.json"), R"({"code":403,"msg":"forbidden"})");
    useAddresses(m_service.url(QStringLiteral("/gateway")));
    ASSERT_TRUE(m_retrieval.CheckServerInfo());
    waitForServerList();
    EXPECT_EQ(m_local.CachedServerList, QString::fromUtf8(kServerList));
    EXPECT_EQ(treeTexts().size(), 5); // the cached list's groups and servers
}

TEST_F(CatalogueRetrievalTest, FreeingTheServersRemovesTheirNodes) {
    // Fills the model and the tree straight from text, without any request.
    ASSERT_TRUE(m_retrieval.LoadServerListText(QString::fromUtf8(kServerList)));
    ASSERT_EQ(m_view.tree.nodeCount(), 5);
    m_local.CachedServerList.clear(); // nothing stands in for the list that is gone
    // A new mod information document clears the model before its server list
    // arrives; this one's never does.
    ASSERT_NO_FATAL_FAILURE(checkWithAMissingServerList());
    // Only the server nodes go; the two group nodes stay behind, empty.
    EXPECT_EQ(treeTexts(), (QStringList{QStringLiteral("网通"), QStringLiteral("电信")}));
    // The selected node was one of the servers removed, so the selection has to be dropped with
    // it.
    EXPECT_EQ(m_view.tree.selected, nullptr);
    // The next list fills the tree afresh.
    ASSERT_TRUE(m_retrieval.LoadServerListText(QString::fromUtf8(kServerList)));
    EXPECT_EQ(m_view.tree.nodeCount(), 5);
}

TEST_F(CatalogueRetrievalTest, WrongSignatureIsRefusedByTheService) {
    config::BuildSettings otherKey = m_settings;
    // Only the signing key differs from the good settings, so nothing else can explain the
    // refusal.
    otherKey.CatalogueSignKey = QStringLiteral("not-the-shared-key");
    CatalogueRetrieval impostor(otherKey, m_local, m_printer, m_http, [this] { return m_config; });
    impostor.setTiming({20000, 150, 2});
    // The gateway is in place and would answer a correct signature.
    m_service.serveGateway(QStringLiteral("/gateway"), {});
    useAddresses(m_service.url(QStringLiteral("/gateway")));
    EXPECT_FALSE(impostor.CheckServerInfo());
    // A refusal is treated like any other failed attempt: both of the two attempts allowed are
    // made, and both are rejected.
    EXPECT_EQ(m_service.rejectedSignatures(), 2);
}

TEST_F(CatalogueRetrievalTest, AFailedServerListFallsBackOnTheCacheAndIsAskedAgain) {
    // The same failure is played twice, once with nothing to show and once with a cached list.
    // That decides the line's wording, its severity and whether there is anything to connect to.
    const struct {
        const char* name;
        QString cache;
        const char* line;
        runlog::MessageKind type;
        int nodes; // what the tree shows until the list arrives
    } cases[] = {
        {"no cached list", QString(), "获取服务器列表失败,稍后重试", runlog::MessageKind::Error, 0},
        {"a cached list", QString::fromUtf8(kServerList),
         "获取服务器列表失败,已显示上次的服务器列表,稍后重试", runlog::MessageKind::Warning, 5},
    };
    const QByteArray fresh =
        R"({"serverGroup":[{"tag":1,"name":"新区"}],"custom":{},
            "serverData":[{"tag":1,"srvid":"301","srvname":"新一区","srvip":"h","port":"7300","state":1}]})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueRetrieval retrieval(m_settings, m_local, m_printer, m_http,
                                     [this] { return m_config; });
        View view;
        retrieval.setView(&view);
        CatalogueTiming timing{20000, 150, 4};
        // Long enough to inspect the state after the failure before the list is asked for again.
        timing.serverListRetryMs = 300;
        retrieval.setTiming(timing);
        // Has to be set for each case, because a successful retry at the end of a case overwrites
        // the cache with the fresh list.
        m_local.CachedServerList = c.cache;
        // The printer is shared between the cases, and the positions checked below count from this
        // case's first line.
        m_printer.lines.clear();
        m_service.serveGateway(QStringLiteral("/gateway"),
                               {m_service.url(QStringLiteral("/gsl/auth/mod_list_auth"))});
        m_service.serveModList(QStringLiteral("/gsl/auth/mod_list_auth"),
                               modList(m_service.url(QStringLiteral("/list.json"))));
        m_service.serveServerList(QStringLiteral("/list.json"), fresh);
        // Fails exactly one request with 503, so the first fetch fails and the retry gets the
        // fresh list.
        m_service.failNext(QStringLiteral("/list.json"), 1, 503);
        useAddresses(m_service.url(QStringLiteral("/gateway")));
        ASSERT_TRUE(retrieval.CheckServerInfo());

        // The fourth line is the failure message, so from here on the first fetch is known to be
        // over.
        ASSERT_TRUE(testsupport::waitUntil([&] { return m_printer.lines.size() >= 4; }));
        EXPECT_EQ(
            m_printer.texts().mid(1, 3),
            (QStringList{QStringLiteral("更新登陆器列表完成..."),
                         QStringLiteral("开始请求服务器列表信息"), QString::fromUtf8(c.line)}));
        EXPECT_EQ(m_printer.lines[3].type, c.type);
        EXPECT_EQ(view.tree.nodeCount(), c.nodes);
        // A connection is asked for only when there are servers to connect to.
        EXPECT_EQ(retrieval.takeConnectionRequest(), c.nodes > 0);
        if (c.nodes == 0) { // kept to be said again once the gate's lines covered it
            const auto notice = retrieval.takeNotice();
            ASSERT_TRUE(notice.has_value());
            EXPECT_EQ(notice->text, QString::fromUtf8(c.line));
        }

        // Asked again later: the list arrives and takes the cached one's place.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return m_printer.texts().contains(QStringLiteral("服务器列表信息获取完毕")); }));
        EXPECT_EQ(m_printer.texts().mid(4),
                  (QStringList{QStringLiteral("开始请求服务器列表信息"),
                               QStringLiteral("服务器列表信息获取完毕")}));
        // One group and one server: the fresh list replaces the five cached nodes and is not added
        // to them.
        EXPECT_EQ(view.tree.nodeCount(), 2);
        EXPECT_EQ(retrieval.model().ServerList().Count(), 1);
        EXPECT_EQ(m_local.CachedServerList, QString::fromUtf8(fresh));
        EXPECT_FALSE(retrieval.takeNotice().has_value()); // no longer true: not said again
    }
}

TEST_F(CatalogueRetrievalTest, AnAnswerThatIsNoModInformationIsAFailedAttempt) {
    // Such a page arrives as a normal answer, so only its content shows that the attempt has
    // failed.
    const QByteArray portal = "<html><body>Please sign in to use this network</body></html>";
    m_service.servePlain(QStringLiteral("/portal"), portal);
    m_service.servePlain(QStringLiteral("/backup2.json"),
                         modList(m_service.url(QStringLiteral("/list.json"))));
    m_service.serveServerList(QStringLiteral("/list.json"), kServerList);
    const QString unreachable =
        QStringLiteral("http://127.0.0.1:%1/gateway").arg(peers::closedPort());

    // A portal's page on the first backup: the second one serves.
    useAddresses(unreachable, m_service.url(QStringLiteral("/portal")),
                 m_service.url(QStringLiteral("/backup2.json")));
    // Each address is given up in turn, first the unreachable main one and then the portal, until
    // the second backup supplies real mod information.
    ASSERT_TRUE(m_retrieval.CheckServerInfo());
    waitForServerList();
    EXPECT_EQ(m_service.requestCount(QStringLiteral("/backup2.json")), 1);
    EXPECT_TRUE(m_printer.texts().contains(
        QStringLiteral("获取1号备用服务器列表信息失败,正在尝试获取2号备用列表")));
    EXPECT_EQ(m_view.tree.nodeCount(), 5);

    // Portals on both: the cached list serves.
    CatalogueRetrieval retrieval(m_settings, m_local, m_printer, m_http,
                                 [this] { return m_config; });
    View view;
    retrieval.setView(&view);
    retrieval.setTiming({20000, 150, 4});
    m_printer.lines.clear();
    useAddresses(unreachable, m_service.url(QStringLiteral("/portal")),
                 m_service.url(QStringLiteral("/portal")));
    EXPECT_TRUE(retrieval.CheckServerInfo());
    // Only the last three lines matter here: everything failed, and then the cached list was put
    // in place.
    EXPECT_EQ(m_printer.texts().mid(m_printer.texts().size() - 3),
              (QStringList{QStringLiteral("无法获取服务器列表..."),
                           QStringLiteral("获取登陆器列表失败..."),
                           QStringLiteral("更新登陆器列表完成...")}));
    EXPECT_EQ(view.tree.nodeCount(), 5);
    // The model counts the three servers, whereas the tree's five nodes include the two groups.
    EXPECT_EQ(retrieval.model().ServerList().Count(), 3);
}

TEST_F(CatalogueRetrievalTest, ASavedServerThatIsGoneGivesWayToTheDefaultOne) {
    // No server in the list has this number.
    m_local.SelectedServerId = 999; // merged away
    ASSERT_TRUE(m_retrieval.LoadServerListText(QString::fromUtf8(kServerList)));
    ASSERT_NE(m_view.tree.selected, nullptr);
    EXPECT_EQ(m_view.tree.selected->text(), QStringLiteral("网通二区-爆满"));
    EXPECT_EQ(m_view.tree.topItem->text(), QStringLiteral("网通"));
    // The default server is good enough to connect to, so the lost choice does not hold up the
    // connection.
    EXPECT_TRUE(m_retrieval.takeConnectionRequest());
    ASSERT_EQ(m_printer.lines.size(), 1);
    EXPECT_EQ(m_printer.lines[0].text,
              QStringLiteral("上次选择的服务器已不在列表中,已选择默认服务器"));
    EXPECT_EQ(m_printer.lines[0].type, runlog::MessageKind::Warning);
    // The warning is also kept as a notice, so it can be shown again after other lines have
    // covered it.
    const auto notice = m_retrieval.takeNotice();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->text, m_printer.lines[0].text);
}

// Under injected faults: a catalogue that answers one byte at a time.
TEST_F(CatalogueRetrievalTest, ADrippingCatalogueShowsTheCachedListWhileItIsAskedAgain) {
    m_local.CachedServerList = QString::fromUtf8(kServerList);
    testsupport::DrippingHttpServer drip(100000, 100);
    CatalogueTiming timing{20000, 150, 3};
    // Bytes keep trickling in, so it takes a limit on the request as a whole to end each attempt.
    timing.requestDeadlineMs = 600;
    m_retrieval.setTiming(timing);
    useAddresses(drip.url(QStringLiteral("/gateway")));
    QStringList printedAtFirst;
    QStringList printedAtSecond;
    // Starts at a count no tree can have, so a second request that never comes cannot pass for a
    // real result.
    int nodesAtSecond = -1;
    // The state is captured as each request arrives: at the first, what was said before any
    // answer, and at the second, what the first failure led to. By the time the check returns,
    // these moments are past.
    QObject::connect(&drip, &testsupport::DrippingHttpServer::requestArrived, &drip, [&](int n) {
        if (n == 1)
            printedAtFirst = m_printer.texts();
        if (n == 2) {
            printedAtSecond = m_printer.texts();
            nodesAtSecond = m_view.tree.nodeCount();
        }
    });

    EXPECT_TRUE(m_retrieval.CheckServerInfo());
    // Matches the three attempts allowed by the timing above.
    EXPECT_EQ(drip.requests(), 3);
    // Said while the first answer trickles in; the cached list once it failed.
    EXPECT_EQ(printedAtFirst, QStringList{QStringLiteral("正在获取服务器列表...")});
    // Gives an empty string when the list is too short, so a missing line fails the comparison
    // instead of going out of bounds.
    EXPECT_EQ(printedAtSecond.value(1),
              QStringLiteral("暂时无法获取服务器列表,先显示上次的服务器列表,正在重试..."));
    EXPECT_EQ(nodesAtSecond, 5);
    EXPECT_EQ(m_view.tree.nodeCount(), 5);
    EXPECT_EQ(m_retrieval.model().ServerList().Count(), 3);

    // A dripping server list: the cached list stands in, and it is asked again.
    m_printer.lines.clear();
    testsupport::DrippingHttpServer dripList(100000, 100);
    m_service.serveGateway(QStringLiteral("/gateway"),
                           {m_service.url(QStringLiteral("/gsl/auth/mod_list_auth"))});
    m_service.serveModList(QStringLiteral("/gsl/auth/mod_list_auth"),
                           modList(dripList.url(QStringLiteral("/list.json"))));
    useAddresses(m_service.url(QStringLiteral("/gateway")));
    // Must be set before the check, which starts the fetch that this pause applies to.
    timing.serverListRetryMs = 200;
    m_retrieval.setTiming(timing);
    ASSERT_TRUE(m_retrieval.CheckServerInfo());
    // The second request shows that the first was cut off and that the pause was followed by
    // another try.
    ASSERT_TRUE(testsupport::waitUntil([&] { return dripList.requests() == 2; }));
    EXPECT_TRUE(m_printer.texts().contains(
        QStringLiteral("获取服务器列表失败,已显示上次的服务器列表,稍后重试")));
    EXPECT_EQ(m_view.tree.nodeCount(), 5);
    // The list never completes, so the retrieval would go on asking. It is told to stop before the
    // local server it talks to goes away.
    m_retrieval.abandon();
}

TEST_F(CatalogueRetrievalTest, LocalTestModeAddsThreeServersThenTheCache) {
    // The word "local" in place of an address adds fixed test servers without contacting any
    // service.
    useAddresses(QStringLiteral("local"));
    // The result reflects the missing cache and not the tree, which holds the three test servers
    // all the same.
    EXPECT_FALSE(m_retrieval.CheckServerInfo()); // no cached list to load
    EXPECT_EQ(m_retrieval.model().ResFolder(), QStringLiteral("VokResource\\"));
    EXPECT_EQ(treeTexts(),
              (QStringList{QStringLiteral("本地测试"), QStringLiteral("  本地测试(127.0.0.1:7000)"),
                           QStringLiteral("  本地测试(192.168.0.1:7000)"),
                           QStringLiteral("  本地测试(192.168.1.1:7000)")}));
    EXPECT_EQ(m_retrieval.model().ServerList().Items(0)->Port, 7000);
}

TEST(CatalogueAddresses, SignedFormsFollowTheServicePaths) {
    const QString key = QStringLiteral("Hd3Gm6Ql2fGYfY2O");
    EXPECT_EQ(
        GatewayAddress(QStringLiteral("http://h/gw"), key, 1700000000),
        QStringLiteral("http://h/gw?time=1700000000&sign=%1&type=getaway")
            .arg(crypto::MD5LowerHex(QStringLiteral("key=Hd3Gm6Ql2fGYfY2O&time=1700000000"))));
    // Shows which part of an address gets signed. A known service path such as /gsl/main/ is cut
    // off, leaving "mod.json". Query and fragment do not count, so "s.json?x=1#f" signs "s.json".
    // The document kind matters too: a server_list_auth address asked for as a mod list signs its
    // whole path, and an address without a path signs nothing.
    const struct {
        const char* address;
        DocumentKind kind;
        const char* data;
    } cases[] = {
        {"http://h:8/gsl/main/mod.json", DocumentKind::ModList, "mod.json"},
        {"http://h/gsl/auth/mod_list_auth", DocumentKind::ModList, ""},
        {"http://h/gsl/auth/server_list_auth/gsl/main/s.json?x=1#f", DocumentKind::ServerList,
         "s.json"},
        {"http://h/gsl/auth/server_list_auth", DocumentKind::ModList, "/gsl/auth/server_list_auth"},
        {"http://h", DocumentKind::ModList, ""},
    };
    // The data part goes into the signature but is not sent as a parameter of its own, so a
    // mismatch shows only in the hash. The negative time checks that the number is written with
    // its sign in both places.
    for (const auto& c : cases) {
        const QString address = QString::fromLatin1(c.address);
        EXPECT_EQ(
            DocumentAddress(address, c.kind, key, -5),
            address + QStringLiteral("?time=-5&sign=") +
                crypto::MD5LowerHex(
                    QStringLiteral("data=%1&key=%2&time=-5").arg(QString::fromLatin1(c.data), key)))
            << c.address;
    }
}
