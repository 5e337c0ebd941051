/*
 * Checks the fake HTTP server over real local sockets by comparing the exact bytes it answers. A
 * handler echoes how each request was read, exchange() sends raw pieces over one connection and
 * gathers the reply, and a table gives the expected bytes, the closing behaviour and the recorded
 * requests. Each case gets a new server, so its records start empty.
 */
#include "peers/FakeHttpServer.h"

#include "support/Wait.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

using peers::FakeHttpServer;
using testsupport::waitUntil;
using namespace Qt::StringLiterals;

namespace {

// Every request is answered with what the server made of it.
FakeHttpServer::Reply echo(const peers::ReceivedRequest& request) {
    // The separators stay even when a field is empty: GET /c without query, probe header or body
    // comes back as "GET /c" and three spaces.
    return {200,
            request.method() + ' ' + request.url().path().toUtf8() + ' ' +
                request.url().query().toUtf8() + ' ' + request.value("x-probe") + ' ' +
                request.body(),
            "text/plain"};
}

QByteArray answer(const QByteArray& statusLine, const QByteArray& body, bool closing = false) {
    return "HTTP/1.1 " + statusLine +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n" + (closing ? "Connection: close\r\n" : "") + "\r\n" + body;
}

struct Exchange {
    QByteArray received;
    bool closed = false;
};

// Sends the pieces on one connection, a moment apart, and collects what comes back.
Exchange exchange(const FakeHttpServer& server, const QList<QByteArray>& pieces,
                  qsizetype expectedBytes, bool expectClose) {
    Exchange result;
    QTcpSocket client;
    QObject::connect(&client, &QTcpSocket::readyRead, &client,
                     [&] { result.received += client.readAll(); });
    QObject::connect(&client, &QTcpSocket::disconnected, &client, [&] { result.closed = true; });
    client.connectToHost(QHostAddress::LocalHost, server.port());
    EXPECT_TRUE(waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    // Each piece is flushed and followed by a 20 ms pause, so that the server tends to read it
    // alone and has to keep a half-received request until the rest arrives.
    for (const QByteArray& piece : pieces) {
        client.write(piece);
        waitUntil([&] { return client.bytesToWrite() == 0; });
        waitUntil([] { return false; }, 20);
    }
    // A timeout is not reported here; it shows in the caller as missing bytes or a missing close.
    waitUntil([&] { return expectClose ? result.closed : result.received.size() >= expectedBytes; },
              5000);
    waitUntil([] { return false; }, 50); // room for an answer too many or a close too early
    // Without arguments, disconnect() drops the signal connections and does not close the socket.
    client.disconnect();                 // our own socket's end is no close by the peer
    return result;
}

} // namespace

TEST(FakeHttpServer, ReadsRequestsOneAfterAnotherAndRefusesWhatItCannotRead) {
    // One byte over, so that the peer has read all of it when it refuses.
    QByteArray longHead = "GET / HTTP/1.1\r\nX-Filler: ";
    // The opening text counts towards the limit, so the filler is shortened by its length. The
    // head never reaches its blank line.
    longHead += QByteArray(peers::RequestReader::kMaxHeadBytes + 1 - longHead.size(), 'a');
    const QByteArray tooLong = QByteArray::number(peers::RequestReader::kMaxBodyBytes + 1);
    // A HEAD answer still states the length of the body it leaves out, here 10, so the expected
    // bytes are the full answer with those 10 cut off.
    const QByteArray headEcho = "HEAD /h   ";
    // After a request that asks to close, a second one in the same piece must be neither answered
    // nor recorded. Refused requests are not recorded either.
    const struct {
        const char* name;
        QList<QByteArray> sent;
        QByteArray expected;
        bool closes;
        QStringList requests;
    } cases[] = {
        {"requests split anywhere share one connection",
         {"GET /a?x=1 HTTP/1.1\r\nHost: h\r\n\r\nPOST /b HTTP/1.1\r\nX-PROBE: yes\r\nContent-Len",
          "gth: 5\r\n\r\nhel", "loGET /c HTTP/1.1\r\n\r\n"},
         answer("200 OK", "GET /a x=1  ") + answer("200 OK", "POST /b  yes hello") +
             answer("200 OK", "GET /c   "),
         false,
         {u"/a?x=1"_s, u"/b"_s, u"/c"_s}},
        {"the client closes",
         {"GET /a HTTP/1.1\r\nConnection: keep-alive, close\r\n\r\nGET /b HTTP/1.1\r\n\r\n"},
         answer("200 OK", "GET /a   ", true),
         true,
         {u"/a"_s}},
        {"HTTP/1.0 closes unless kept",
         {"GET /a HTTP/1.0\r\n\r\n"},
         answer("200 OK", "GET /a   ", true),
         true,
         {u"/a"_s}},
        {"HEAD gets no body",
         {"HEAD /h HTTP/1.1\r\n\r\n"},
         answer("200 OK", headEcho).chopped(headEcho.size()),
         false,
         {u"/h"_s}},
        {"a head beyond the limit",
         {longHead},
         answer("431 Request Header Fields Too Large", {}, true),
         true,
         {}},
        {"a body beyond the limit",
         {"POST / HTTP/1.1\r\nContent-Length: " + tooLong + "\r\n\r\n"},
         answer("413 Content Too Large", {}, true),
         true,
         {}},
        {"a chunked body",
         {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"},
         answer("501 Not Implemented", {}, true),
         true,
         {}},
        {"not HTTP", {"hello\r\n\r\n"}, answer("400 Bad Request", {}, true), true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server(echo);
        ASSERT_TRUE(server.listening());
        const Exchange seen = exchange(server, c.sent, c.expected.size(), c.closes);
        EXPECT_EQ(seen.received.toStdString(), c.expected.toStdString());
        EXPECT_EQ(seen.closed, c.closes);
        EXPECT_EQ(server.requests().join(u' ').toStdString(), c.requests.join(u' ').toStdString());
        // A refused case did connect but still counts 0, while three requests over one connection
        // count 1.
        EXPECT_EQ(server.connectionCount(), c.requests.isEmpty() ? 0 : 1);
    }
}
