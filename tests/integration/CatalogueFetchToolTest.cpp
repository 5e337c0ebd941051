/*
 * Runs the launcher tool as a separate process against a fake catalogue service and checks its
 * exit code, the JSON on standard output and the text on standard error. The tool follows a chain
 * in which the gateway names the mod list and the mod list names the server list, so a test sets
 * up all three before it starts the tool. Configuration and settings share one temporary directory
 * per test, which lets a second run in the same test find what the first one cached.
 */
#include "config/BuildSettings.h"
#include "peers/FakeCatalogueService.h"
#include "support/ToolRunner.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CatalogueFetchToolTest : public ::testing::Test {
protected:
    // Each call overwrites the same config.json, so a test can change the configuration between
    // runs while the settings directory stays. The open is checked with EXPECT because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    testsupport::ToolRun fetch(const QByteArray& configJson) {
        const QString config = m_dir.filePath(QStringLiteral("config.json"));
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(configJson);
        // Closing flushes the text to disk before the other process reads it.
        file.close();
        return testsupport::runProgram(QStringLiteral(LAUNCHER_TOOL),
                                       {QStringLiteral("catalogue"), QStringLiteral("fetch"),
                                        QStringLiteral("--config"), config,
                                        QStringLiteral("--settings-dir"), m_dir.path()});
    }

    QTemporaryDir m_dir;
    // The fake checks signatures with the compiled-in key, because the tool is a process of its
    // own and is handed no key by these tests.
    peers::FakeCatalogueService m_service{config::BuildSettings::compiledIn().CatalogueSignKey};
};

} // namespace

TEST_F(CatalogueFetchToolTest, PrintsTheCatalogueAsTheLauncherSeesIt) {
    m_service.serveGateway(QStringLiteral("/gw"),
                           {m_service.url(QStringLiteral("/gsl/main/mod.json"))});
    // The server list's address is filled in at run time, since it depends on where the fake is
    // listening.
    m_service.serveModList(QStringLiteral("/gsl/main/mod.json"),
                           QStringLiteral(R"({"modData":[{"srvlist":"%1"}]})")
                               .arg(m_service.url(QStringLiteral("/gsl/main/srv.json")))
                               .toUtf8());
    m_service.serveServerList(QStringLiteral("/gsl/main/srv.json"),
                              R"({"serverGroup":[{"tag":1,"name":"一区"}],
        "custom":{},"serverData":[{"tag":1,"srvid":"8","srvname":"龙城","srvip":"127.0.0.1","port":"7000","state":4}]})");

    const auto run = fetch(QStringLiteral(R"({"sTitle":"工具测试","ServerListURL":"%1"})")
                               .arg(m_service.url(QStringLiteral("/gw")))
                               .toUtf8());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QJsonObject json = run.json();
    EXPECT_TRUE(json[u"ok"].toBool());
    // The mod list names no gameType, so this is the value used in its absence.
    EXPECT_EQ(json[u"gameType"].toString(), QStringLiteral("vq"));
    EXPECT_EQ(json[u"serverListUrl"].toString(),
              m_service.url(QStringLiteral("/gsl/main/srv.json")));
    EXPECT_EQ(json[u"messages"].toArray(), QJsonArray({QStringLiteral("正在获取服务器列表..."),
                                                       QStringLiteral("更新登陆器列表完成..."),
                                                       QStringLiteral("开始请求服务器列表信息"),
                                                       QStringLiteral("服务器列表信息获取完毕")}));
    const QJsonObject server = json[u"groups"][0][u"servers"][0].toObject();
    EXPECT_EQ(json[u"groups"][0][u"name"].toString(), QStringLiteral("一区"));
    EXPECT_EQ(server[u"DisplayName"].toString(), QStringLiteral("龙城"));
    // State 4 in the document is shown as this suffix.
    EXPECT_EQ(server[u"StateText"].toString(), QStringLiteral("-维护"));
    EXPECT_EQ(server[u"Port"].toInt(), 7000);
    // Nothing was chosen before in this fresh directory, so the only server listed becomes the
    // default.
    EXPECT_EQ(json[u"default"].toString(), QStringLiteral("8"));
    // The file is named after sTitle. The offline run below must therefore use the same title to
    // find it.
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("工具测试.txt"))));

    // The next run finds the service gone and shows the cached list.
    const auto offline = fetch(R"({"sTitle":"工具测试","ServerListURL":"http://127.0.0.1:1/gw"})");
    // Showing the cached list counts as success, so the exit code is 0 although the service could
    // not be reached.
    ASSERT_EQ(offline.exitCode, 0) << offline.err.constData();
    EXPECT_TRUE(offline.json()[u"ok"].toBool());
    EXPECT_EQ(offline.json()[u"groups"][0][u"servers"][0][u"DisplayName"].toString(),
              QStringLiteral("龙城"));
}

TEST_F(CatalogueFetchToolTest, ADeadCatalogueFailsWithTheReasonOnStandardError) {
    // A fresh directory holds no cached list, so nothing can stand in for the missing service.
    const auto run = fetch(R"({"sTitle":"无人","ServerListURL":"http://127.0.0.1:1/gw"})");
    EXPECT_EQ(run.exitCode, 1);
    // Even a failed run prints its JSON on standard output, with ok set to false.
    EXPECT_FALSE(run.json()[u"ok"].toBool()) << run.out.constData();
    // Trimming drops the final line break, which would otherwise add an empty entry and spoil the
    // count.
    const QList<QByteArray> lines = run.err.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << run.err.constData();
    EXPECT_TRUE(lines[0].startsWith("launcher-tool catalogue fetch: the catalogue could not be "
                                    "fetched: 获取登陆器列表失败..."))
        << run.err.constData();
    // The cause the run log gave, not a later consequence.
    EXPECT_TRUE(lines[0].contains("请求 Mod 列表失败 http://127.0.0.1:1/gw"))
        << run.err.constData();
    // One line carries the whole story: the general failure, the request that failed and the
    // network's own reason.
    EXPECT_TRUE(lines[0].contains("Connection refused")) << run.err.constData();
}

TEST_F(CatalogueFetchToolTest, RefusesAConfigurationWithoutTitle) {
    // Only the title is absent; the address is given, so the error has to name sTitle.
    const auto run = fetch(R"({"ServerListURL":"local"})");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("sTitle")) << run.err.constData();
}

TEST_F(CatalogueFetchToolTest, ShowsTheUpdateItemsAndLauncherFieldsTheDocumentCarries) {
    m_service.serveGateway(QStringLiteral("/gw"),
                           {m_service.url(QStringLiteral("/gsl/main/mod.json"))});
    m_service.serveModList(QStringLiteral("/gsl/main/mod.json"),
                           QStringLiteral(R"({"modData":[{"srvlist":"%1"}],"updates":{
            "UpdateItems":[{"Url":"http://cdn/a.dll","FileName":"a.dll","Code":"ABC",
                            "DownKind":"dkAlbum","DownType":"dtBackground"}],
            "LoginVerURL":"http://cdn/l.exe","LoginVerFile":"l.exe","LoginVerZip":true,
            "MaxClient":9}})")
                               .arg(m_service.url(QStringLiteral("/gsl/main/srv.json")))
                               .toUtf8());
    // A list without servers is still a valid list, so the run succeeds and the update fields can
    // be checked on their own.
    m_service.serveServerList(QStringLiteral("/gsl/main/srv.json"), R"({"serverData":[]})");

    const auto run = fetch(QStringLiteral(R"({"sTitle":"工具测试","ServerListURL":"%1"})")
                               .arg(m_service.url(QStringLiteral("/gw")))
                               .toUtf8());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QJsonObject updates = run.json()[u"updates"].toObject();
    const QJsonObject item = updates[u"UpdateItems"][0].toObject();
    EXPECT_EQ(updates[u"UpdateItems"].toArray().size(), 1);
    EXPECT_EQ(item[u"FileName"].toString(), QStringLiteral("a.dll"));
    EXPECT_EQ(item[u"DownKind"].toString(), QStringLiteral("dkAlbum"));
    EXPECT_EQ(item[u"DownType"].toString(), QStringLiteral("dtBackground"));
    EXPECT_EQ(updates[u"LoginVerURL"].toString(), QStringLiteral("http://cdn/l.exe"));
    EXPECT_EQ(updates[u"LoginVerFile"].toString(), QStringLiteral("l.exe"));
    EXPECT_TRUE(updates[u"LoginVerZip"].toBool());
    // The document does not give this field; dkHttp is what the tool prints when it is absent.
    EXPECT_EQ(updates[u"LoginVerKind"].toString(), QStringLiteral("dkHttp"));
    // MaxClient is in the document but is not passed on to the output.
    EXPECT_FALSE(updates.contains(u"MaxClient"));
}
