#include "config/KeyRing.h"
#include "peers/FakeHttpServer.h"
#include "peers/FakeLoginGate.h"
#include "support/ToolRunner.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

testsupport::ToolRun probe(const QStringList& extra) {
    return testsupport::runProgram(
        QStringLiteral(LAUNCHER_TOOL),
        QStringList{QStringLiteral("gate"), QStringLiteral("probe"), QStringLiteral("--host"),
                    QStringLiteral("127.0.0.1"), QStringLiteral("--timeout-ms"),
                    QStringLiteral("1500")} +
            extra);
}

} // namespace

TEST(GateProbeTool, ReportsHandshakeAndRepliesOfALiveGate) {
    const config::BuildSettings& settings = config::BuildSettings::compiledIn();
    const config::KeyRing keys(settings);
    peers::FakeLoginGate gate(settings, keys);
    // Queued before the probe runs, so the reply is at hand once the handshake is done.
    gate.sendAfterHandshake(gate.replyFrame(509, -3, "probe-key"));
    // The key is passed enciphered under the master key, while replyFrame above takes the same
    // probe-key in plain.
    const auto run =
        probe({QStringLiteral("--port"), QString::number(gate.port()), QStringLiteral("--key"),
               QString::fromLatin1(keys.MasterEncryptString(QStringLiteral("probe-key")))});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QJsonObject json = run.json();
    EXPECT_TRUE(json[u"connected"].toBool());
    EXPECT_EQ(json[u"handshake"].toString(), QStringLiteral("answered"));
    EXPECT_TRUE(json[u"error"].isNull());
    EXPECT_EQ(json[u"prints"].toArray(),
              QJsonArray({QStringLiteral("正在连接服务器"), QStringLiteral("服务器状态良好")}));
    EXPECT_EQ(json[u"replies"][0][u"Ident"].toInt(), 509);
    EXPECT_EQ(json[u"replies"][0][u"Recog"].toInt(), -3);
    EXPECT_EQ(json[u"replies"][0][u"message"].toString(), QStringLiteral("答案输入不正确！！！"));
    EXPECT_EQ(gate.acceptedAnswers(), 1);
}

TEST(GateProbeTool, ReportsARefusedConnection) {
    const auto run = probe({QStringLiteral("--port"), QString::number(peers::closedPort())});
    ASSERT_EQ(run.exitCode, 1) << run.err.constData();
    EXPECT_TRUE(run.err.contains("no connection to 127.0.0.1:")) << run.err.constData();
    EXPECT_FALSE(run.json()[u"connected"].toBool());
    EXPECT_EQ(run.json()[u"handshake"].toString(), QStringLiteral("none"));
    // 10061 is the Winsock code for a refused connection.
    EXPECT_EQ(run.json()[u"error"].toInt(), 10061);

    // Leaving out --port is a usage error and exits with 2, where the failed connection above
    // exits with 1.
    const auto missingPort = probe({});
    EXPECT_EQ(missingPort.exitCode, 2);
}
