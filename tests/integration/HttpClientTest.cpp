#include "net/HttpClient.h"

#include "peers/FakeHttpServer.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QSemaphore>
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

// The failure names the limit that ended the wait: the connect limit until
// the request is out, the idle one once an upload has gone on.
TEST(HttpClient, GivesUpOnASilentPeer) {
    // Accepts the connection, takes what is sent and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        QTcpSocket* socket = silent.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    const struct {
        const char* name;
        HttpRequest request;
        const char* error;
    } cases[] = {
        {"a request", HttpRequest::get(url), "no answer within 0.3 s"},
        {"a form sent in full", HttpRequest::postForm(url, QByteArray(256 * 1024, 'a')),
         "no data for 0.9 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient client;
        HttpRequest request = c.request;
        const auto response = client.fetch(request.withTimeouts(300, 900));
        ASSERT_FALSE(response.ok());
        EXPECT_TRUE(response.error().contains(QLatin1String(c.error)))
            << response.error().toStdString();
    }
}

namespace {

// Takes what the client sent; true the first time only, when a peer that
// answers one request per connection begins its answer.
bool beginsAnswer(QTcpSocket* socket) {
    socket->readAll();
    if (socket->property("answering").toBool())
        return false;
    socket->setProperty("answering", true);
    return true;
}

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
        if (!beginsAnswer(socket))
            return;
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

// How a case shapes its request; `sink` is at hand for a streamed one.
using RequestShape = std::function<void(HttpRequest& request, QBuffer& sink)>;

// Why a request to `url`, shaped so, failed; empty when it did not.
QString failureOf(HttpClient& client, const QUrl& url, const RequestShape& shape) {
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    HttpRequest request = HttpRequest::get(url);
    shape(request, sink);
    const auto response = client.fetch(request);
    return response ? QString() : response.error();
}

} // namespace

TEST(HttpClient, EndsAnswersThatDripOrFlood) {
    struct Case {
        const char* name;
        qint64 announcedLength;
        RequestShape shape;
        const char* error;
    };
    const Case cases[] = {
        {"in memory, past the deadline", 100000,
         [](HttpRequest& r, QBuffer&) { r.withDeadline(400); }, "no complete answer within 0.4 s"},
        {"streamed, below the lowest rate", 100000,
         [](HttpRequest& r, QBuffer& sink) { r.withLowSpeedLimit(1000, 400).streamingTo(&sink); },
         "slower than 1000 bytes/s for 0.4 s"},
        {"bulk, below the lowest rate", 100000,
         [](HttpRequest& r, QBuffer& sink) {
             r.withLowSpeedLimit(1000, 400).streamingBulkTo(&sink);
         },
         "slower than 1000 bytes/s for 0.4 s"},
        {"in memory, announced too large", 100000,
         [](HttpRequest& r, QBuffer&) { r.withMaxBody(1000); }, "larger than 1000 bytes"},
        {"in memory, growing too large", -1, [](HttpRequest& r, QBuffer&) { r.withMaxBody(5); },
         "larger than 5 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrippingPeer peer(c.announcedLength);
        HttpClient client;
        const QString failure = failureOf(client, peer.url(), c.shape);
        EXPECT_TRUE(failure.contains(QLatin1String(c.error))) << failure.toStdString();
    }
}

namespace {

// Answers every request with a chunked body that never ends, sent as fast as
// the client takes it from a thread of its own, as a peer on the network
// would; `headers` may promise a length the body then passes.
class FloodingPeer : public QThread {
public:
    explicit FloodingPeer(QByteArray headers) : m_headers(std::move(headers)) {
        start();
        m_ready.acquire();
    }
    ~FloodingPeer() override {
        quit();
        wait();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }
    qint64 sent() const { return m_sent; }
    int openConnections() const { return m_open; }

protected:
    void run() override {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++m_open;
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { flood(socket); });
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket,
                                 [this, socket] { topUp(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    --m_open;
                    socket->deleteLater();
                });
            }
        });
        m_ready.release();
        exec();
    }

private:
    void flood(QTcpSocket* socket) {
        if (!beginsAnswer(socket))
            return;
        socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" + m_headers + "\r\n");
        topUp(socket);
    }
    void topUp(QTcpSocket* socket) {
        static const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'f') + "\r\n";
        // Without end up to a point: a client that never stops fails the test
        // instead of taking the machine's memory.
        constexpr qint64 kGiveUpBytes = 1024LL * 1024 * 1024;
        while (socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 4 * chunk.size()) {
            if (m_sent >= kGiveUpBytes) {
                socket->disconnectFromHost();
                return;
            }
            socket->write(chunk);
            m_sent += chunk.size();
        }
    }
    const QByteArray m_headers;
    QSemaphore m_ready;
    quint16 m_port = 0;
    std::atomic<qint64> m_sent = 0;
    std::atomic_int m_open = 0;
};

} // namespace

// A body that passes its limit, or the length its answer promised, ends the
// request and its connection at once: nothing more is read from that peer.
TEST(HttpClient, AnEndlessBodyIsCutOffAtItsLimit) {
    struct Case {
        const char* name;
        QByteArray headers;
        RequestShape shape;
        const char* error;
    };
    const auto inMemory = [](qint64 limit) {
        return [limit](HttpRequest& r, QBuffer&) { r.withMaxBody(limit); };
    };
    const Case cases[] = {
        {"in memory, past the limit", {}, inMemory(1024 * 1024), "larger than 1048576 bytes"},
        {"in memory, past the promised length", "Content-Length: 70000\r\n",
         inMemory(8 * 1024 * 1024), "longer than the 70000 bytes it announced"},
        {"streamed, past the promised length", "Content-Length: 70000\r\n",
         [](HttpRequest& r, QBuffer& sink) { r.streamingTo(&sink); },
         "longer than the 70000 bytes it announced"},
        {"bulk, past the promised length", "Content-Length: 70000\r\n",
         [](HttpRequest& r, QBuffer& sink) { r.streamingBulkTo(&sink); },
         "longer than the 70000 bytes it announced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloodingPeer peer(c.headers);
        HttpClient client; // it keeps its connections while it lives
        const QString failure = failureOf(client, peer.url(), c.shape);
        EXPECT_TRUE(failure.contains(QLatin1String(c.error))) << failure.toStdString();
        // The peer may have sent more, in flight while the refusal was made;
        // then the connection closes, where it would otherwise carry on by
        // the gigabyte. On a loopback that is hundreds of megabytes a second,
        // so a busy machine's delay in closing shows as some tens of them.
        const qint64 sentAtTheEnd = peer.sent();
        const bool closed =
            testsupport::waitUntil([&] { return peer.openConnections() == 0; }, 3000);
#ifndef Q_OS_WIN
        // Wine never tells the peer, busy writing, that the client closed; there
        // only what it could send meanwhile shows whether the client read on.
        EXPECT_TRUE(closed) << "the connection stays open";
#else
        Q_UNUSED(closed);
#endif
        EXPECT_LT(peer.sent() - sentAtTheEnd, 256 * 1024 * 1024);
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
