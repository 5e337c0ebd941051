#include "net/HttpClient.h"

#include "peers/FakeHttpServer.h"

#include <QBuffer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace net;
using peers::FakeHttpServer;

TEST(HttpClient, AnswersAndFailuresByStatus) {
    FakeHttpServer server([](const peers::ReceivedRequest& request) -> FakeHttpServer::Reply {
        const QString path = request.url().path();
        if (path == QLatin1String("/ok"))
            return {200, "中文 body", "text/plain; charset=utf-8"};
        if (path == QLatin1String("/agent"))
            return {200, request.value("User-Agent") + "|" + request.value("Cache-Control") + "|" +
                             request.value("Pragma")};
        if (path == QLatin1String("/form"))
            return {200, request.body() + "|" + request.value("Content-Type")};
        if (path == QLatin1String("/partial"))
            return {206, "part:" + request.value("Range") + "|" + request.value("If-Range")};
        if (path == QLatin1String("/complete"))
            return {416, "", "text/plain"};
        return {404, "missing", "text/plain"};
    });
    HttpClient client;

    const auto ok = client.fetch(HttpRequest::get(QUrl(server.baseUrl() + QStringLiteral("/ok"))));
    ASSERT_TRUE(ok.ok()) << ok.error().toStdString();
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(utf8Text(ok->body), QStringLiteral("中文 body"));
    EXPECT_EQ(ok->header("content-type"), "text/plain; charset=utf-8");

    const auto agent =
        client.fetch(HttpRequest::get(QUrl(server.baseUrl() + QStringLiteral("/agent")))
                         .withUserAgent("Agent/1.0")
                         .withNoCache());
    ASSERT_TRUE(agent.ok()) << agent.error().toStdString();
    EXPECT_EQ(agent->body, "Agent/1.0|no-cache|no-cache");

    const auto form = client.fetch(
        HttpRequest::postForm(QUrl(server.baseUrl() + QStringLiteral("/form")), "a=1&b=%E4"));
    ASSERT_TRUE(form.ok()) << form.error().toStdString();
    EXPECT_EQ(form->body, "a=1&b=%E4|application/x-www-form-urlencoded");

    const auto missing =
        client.fetch(HttpRequest::get(QUrl(server.baseUrl() + QStringLiteral("/nope"))));
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().contains(QLatin1String("HTTP 404")))
        << missing.error().toStdString();

    // 206 is an answer (2xx) and carries the extra headers; 416 only when the caller accepts it.
    const auto partial =
        client.fetch(HttpRequest::get(QUrl(server.baseUrl() + QStringLiteral("/partial")))
                         .withHeader("Range", "bytes=5-")
                         .withHeader("If-Range", "\"etag\""));
    ASSERT_TRUE(partial.ok());
    EXPECT_EQ(partial->status, 206);
    EXPECT_EQ(partial->body, "part:bytes=5-|\"etag\"");
    const QUrl complete(server.baseUrl() + QStringLiteral("/complete"));
    EXPECT_FALSE(client.fetch(HttpRequest::get(complete)).ok());
    const auto accepted = client.fetch(HttpRequest::get(complete).accepting(416));
    ASSERT_TRUE(accepted.ok());
    EXPECT_EQ(accepted->status, 416);

    const auto refused = client.fetch(
        HttpRequest::get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(peers::closedPort()))));
    EXPECT_FALSE(refused.ok());
}

namespace {
QStringList netDiagnostics;
void keepNetDiagnostics(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (QByteArray(context.category) == "launcher.net")
        netDiagnostics.append(text);
}
} // namespace

// Signed addresses carry their keys in the query; a developer's trace must not.
TEST(HttpClient, DiagnosticsLeaveTheQueryOut) {
    FakeHttpServer server([](const peers::ReceivedRequest&) -> FakeHttpServer::Reply {
        return {200, "listed"};
    });
    netDiagnostics.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("launcher.net.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(keepNetDiagnostics);
    HttpClient client;
    const auto reply = client.fetch(
        HttpRequest::get(QUrl(server.baseUrl() + QStringLiteral("/list?sign=KEY-0123&time=1"))));
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    ASSERT_TRUE(reply.ok()) << reply.error().toStdString();
    ASSERT_EQ(netDiagnostics.size(), 1);
    EXPECT_TRUE(netDiagnostics[0].contains(QLatin1String("/list")))
        << netDiagnostics[0].toStdString();
    EXPECT_TRUE(netDiagnostics[0].contains(QLatin1String("200")))
        << netDiagnostics[0].toStdString();
    EXPECT_FALSE(netDiagnostics[0].contains(QLatin1String("KEY-0123")))
        << netDiagnostics[0].toStdString();
}

TEST(HttpClient, StreamsABodyIntoASinkWithProgress) {
    const QByteArray big(3 * 1024 * 1024, 'z');
    FakeHttpServer server([&](const peers::ReceivedRequest&) {
        return FakeHttpServer::Reply{200, big};
    });
    HttpClient client;
    QByteArray target;
    QBuffer sink(&target);
    sink.open(QIODevice::WriteOnly);
    qint64 announced = 0;
    qint64 lastReceived = 0;
    HttpRequest request = HttpRequest::get(QUrl(server.baseUrl() + QStringLiteral("/pkg")));
    request.streamingTo(&sink);
    request.onBegin = [&](int, qint64 length, const net::HeaderList&) {
        announced = length;
        return QString();
    };
    request.onProgress = [&](qint64 received, qint64) { lastReceived = received; };
    const auto response = client.fetch(request);
    ASSERT_TRUE(response.ok()) << response.error().toStdString();
    EXPECT_TRUE(response->body.isEmpty());
    EXPECT_EQ(target, big);
    EXPECT_EQ(announced, big.size());
    EXPECT_EQ(lastReceived, big.size());
}

TEST(HttpClient, GivesUpOnASilentPeer) {
    // Accepts the connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, &silent,
                     [&] { held.append(silent.nextPendingConnection()); });
    HttpClient client;
    const auto response = client.fetch(
        HttpRequest::get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())))
            .withTimeouts(300, 300));
    ASSERT_FALSE(response.ok());
    EXPECT_TRUE(response.error().contains(QLatin1String("within 0.3 s")))
        << response.error().toStdString();
}

namespace {

// Answers every request with a header naming `length` bytes (none when -1),
// then sends the body one byte per tick: the server that never quite stops.
class DrippingPeer : public QTcpServer {
public:
    explicit DrippingPeer(qint64 length) : m_length(length) {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { drip(socket); });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(serverPort())); }

private:
    void drip(QTcpSocket* socket) {
        socket->readAll();
        if (socket->property("dripping").toBool())
            return;
        socket->setProperty("dripping", true);
        socket->write("HTTP/1.1 200 OK\r\n");
        if (m_length >= 0)
            socket->write("Content-Length: " + QByteArray::number(m_length) + "\r\n");
        socket->write("Connection: close\r\n\r\n");
        auto* tick = new QTimer(socket);
        connect(tick, &QTimer::timeout, socket, [socket] { socket->write("x"); });
        tick->start(10);
    }
    qint64 m_length;
};

} // namespace

TEST(HttpClient, EndsAnswersThatDripOrFlood) {
    struct Case {
        const char* name;
        qint64 announcedLength;
        std::function<void(HttpRequest&)> limit;
        bool streamed;
        const char* error;
        bool bulk = false;
    };
    const Case cases[] = {
        {"in memory, past the deadline", 100000, [](HttpRequest& r) { r.withDeadline(400); }, false,
         "no complete answer within 0.4 s"},
        {"streamed, below the lowest rate", 100000,
         [](HttpRequest& r) { r.withLowSpeedLimit(1000, 400); }, true,
         "slower than 1000 bytes/s for 0.4 s"},
        {"bulk, below the lowest rate", 100000,
         [](HttpRequest& r) { r.withLowSpeedLimit(1000, 400); }, true,
         "slower than 1000 bytes/s for 0.4 s", true},
        {"in memory, announced too large", 100000, [](HttpRequest& r) { r.withMaxBody(1000); },
         false, "larger than 1000 bytes"},
        {"in memory, growing too large", -1, [](HttpRequest& r) { r.withMaxBody(5); }, false,
         "larger than 5 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrippingPeer peer(c.announcedLength);
        HttpClient client;
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        HttpRequest request = HttpRequest::get(peer.url());
        c.limit(request);
        if (c.streamed)
            request.streamingTo(&sink).bulk = c.bulk;
        const auto response = client.fetch(request);
        ASSERT_FALSE(response.ok());
        EXPECT_TRUE(response.error().contains(QLatin1String(c.error)))
            << response.error().toStdString();
    }
}

TEST(HttpClient, FollowsRedirectsOnlyWhenAskedAndOnlyToHttp) {
    FakeHttpServer server;
    server.setHandler([&](const peers::ReceivedRequest& request) -> FakeHttpServer::Reply {
        const QString path = request.url().path();
        if (path == QLatin1String("/moved"))
            return {200, "arrived"};
        const QByteArray target = path == QLatin1String("/to-file")
                                      ? QByteArray("file:///etc/passwd")
                                      : QByteArray(server.baseUrl().toUtf8() + "/moved");
        return {302, "", "text/plain", {{"Location", target}}};
    });
    HttpClient client;
    const QUrl old(server.baseUrl() + QStringLiteral("/old"));
    EXPECT_FALSE(client.fetch(HttpRequest::get(old)).ok()); // no redirects unless asked
    const auto followed = client.fetch(HttpRequest::get(old).withRedirects(5));
    ASSERT_TRUE(followed.ok()) << followed.error().toStdString();
    EXPECT_EQ(followed->body, "arrived");
    EXPECT_FALSE(client
                     .fetch(HttpRequest::get(QUrl(server.baseUrl() + QStringLiteral("/to-file")))
                                .withRedirects(5))
                     .ok());
}

TEST(HttpClient, WorksOnAWorkerThread) {
    FakeHttpServer server([](const peers::ReceivedRequest&) {
        return FakeHttpServer::Reply{200, "from worker"};
    });
    QByteArray body;
    QThread* worker = QThread::create([&] {
        HttpClient client;
        const auto response =
            client.fetch(HttpRequest::get(QUrl(server.baseUrl() + QStringLiteral("/"))));
        body = response ? response->body : response.error().toUtf8();
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(); // the server answers on this thread
    worker->wait();
    delete worker;
    EXPECT_EQ(body, "from worker");
}

TEST(HttpClient, TlsIsAvailableForHttpsAddresses) {
    EXPECT_TRUE(QSslSocket::supportsSsl()) << QSslSocket::activeBackend().toStdString();
    // An https request to a closed port fails as a network error, not as a missing backend.
    HttpClient client;
    const auto response = client.fetch(
        HttpRequest::get(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(peers::closedPort()))));
    ASSERT_FALSE(response.ok());
    EXPECT_FALSE(response.error().contains(QLatin1String("TLS initialization failed")))
        << response.error().toStdString();
}

namespace {

// A forward proxy that answers every request itself with the request line it
// received ("GET http://host/path HTTP/1.1").
class EchoingProxy : public QTcpServer {
public:
    EchoingProxy() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const QByteArray head = socket->readAll();
                    const QByteArray line = head.left(head.indexOf("\r\n"));
                    socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(line.size()) + "\r\n\r\n" + line);
                    socket->disconnectFromHost();
                });
        });
    }
};

} // namespace

TEST(HttpClient, BulkAnswersTakeTheProxyQtNetworkTakes) {
    EchoingProxy proxy;
    FakeHttpServer origin([](const peers::ReceivedRequest&) {
        return FakeHttpServer::Reply{200, "straight from the origin"};
    });
    const bool systemProxies = QNetworkProxyFactory::usesSystemConfiguration();
    // Once kept in memory over Qt Network, once in bulk over libcurl.
    const auto fetchBoth = [](const QUrl& url) {
        HttpClient client;
        QStringList answers;
        for (const bool streamed : {false, true}) {
            QByteArray streamedBody;
            QBuffer sink(&streamedBody);
            sink.open(QIODevice::WriteOnly);
            HttpRequest request = HttpRequest::get(url);
            if (streamed)
                request.streamingBulkTo(&sink);
            const auto response = client.fetch(request);
            answers.append(!response ? response.error()
                                     : QString::fromUtf8(streamed ? streamedBody : response->body));
        }
        return answers;
    };

    // The application's proxy carries requests to other hosts.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.serverPort()));
    const QStringList viaProxy = fetchBoth(QUrl(QStringLiteral("http://packages.example/pkg.zip")));
    // A proxy from the environment that Qt leaves aside for loopback; curl on
    // its own would send this request there and fail.
    QNetworkProxy::setApplicationProxy(QNetworkProxy());
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(peers::closedPort()).toUtf8());
    const QStringList direct = fetchBoth(QUrl(origin.baseUrl() + QStringLiteral("/pkg.zip")));
    qunsetenv("http_proxy");
    QNetworkProxyFactory::setUseSystemConfiguration(systemProxies);

    const QString proxied = QStringLiteral("GET http://packages.example/pkg.zip HTTP/1.1");
    EXPECT_EQ(viaProxy, QStringList({proxied, proxied})) << viaProxy.join(u'|').toStdString();
    const QString straight = QStringLiteral("straight from the origin");
    EXPECT_EQ(direct, QStringList({straight, straight})) << direct.join(u'|').toStdString();
}
