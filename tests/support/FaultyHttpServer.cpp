/*
 * Serves one in-memory file over HTTP and misbehaves in the way a test has chosen. Each connection
 * gets its own request reader; once a request is complete, answer() picks status and body, records
 * the request and writes the reply. Ordinary replies are closed by a timer, endless ones are kept
 * going by topUp() as the socket drains. It runs on the event loop of the server's thread, and
 * tests set faults and cuts before the request they are meant for.
 */
#include "support/FaultyHttpServer.h"

#include "peers/RequestReader.h"

#include <QTcpSocket>
#include <QTimer>

namespace testsupport {

FaultyHttpServer::FaultyHttpServer(QByteArray content, QByteArray etag)
    : m_content(std::move(content)), m_etag(std::move(etag)) {
    listen(QHostAddress::LocalHost, 0);
}

QString FaultyHttpServer::url() const {
    return QStringLiteral("http://127.0.0.1:%1/package.zip").arg(serverPort());
}

void FaultyHttpServer::setContent(QByteArray content, QByteArray etag) {
    m_content = std::move(content);
    m_etag = std::move(etag);
}

QList<QByteArray> FaultyHttpServer::distinctRanges() const {
    QList<QByteArray> ranges;
    // Compares with the previous entry, so a range that comes back after a different one is listed
    // again.
    for (const Request& request : m_requests)
        if (ranges.isEmpty() || ranges.last() != request.range)
            ranges.append(request.range);
    return ranges;
}

// The connections still open go quietly: their handlers touch this server,
// which is no longer whole once QObject deletes its children.
FaultyHttpServer::~FaultyHttpServer() {
    // This is QObject::disconnect: it drops the signal handlers and leaves the network connection
    // alone.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly))
        socket->disconnect();
}

void FaultyHttpServer::incomingConnection(qintptr handle) {
    // The server is the parent, which is how the destructor finds the sockets still open.
    auto* socket = new QTcpSocket(this);
    socket->setSocketDescriptor(handle);
    ++m_open;
    // One request per connection: the answer closes it.
    connect(socket, &QTcpSocket::readyRead, this,
            [this, socket, reader = peers::RequestReader(), answered = false]() mutable {
                // The reader and this flag live in the handler, one pair per connection; bytes
                // arriving after the answer are ignored.
                if (answered)
                    return;
                reader.append(socket->readAll());
                if (const auto request = reader.next()) {
                    answered = true;
                    answer(socket, *request);
                } else if (reader.refusal() != 0) {
                    // A request the reader refuses is closed without an answer and is not
                    // recorded.
                    socket->disconnectFromHost();
                }
            });
    connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
        --m_open;
        socket->deleteLater();
    });
}

namespace {
QByteArray chunked(const QByteArray& bytes) {
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}
} // namespace

// Called once after the header and again on each bytesWritten, so filler is added as fast as the
// client takes it. The total is shared by all connections of this server, not counted for each.
void FaultyHttpServer::topUp(QTcpSocket* socket) {
    static const QByteArray filler = chunked(QByteArray(64 * 1024, 'e'));
    // "Without end" up to a point: a client that never stops fails its test
    // instead of filling the test machine's disk.
    constexpr qint64 kGiveUpBytes = 256 * 1024 * 1024;
    // Stops at roughly 256 KiB queued, which bounds the memory used when a client reads slowly.
    while (socket->state() == QAbstractSocket::ConnectedState &&
           socket->bytesToWrite() < 4 * filler.size()) {
        if (m_endlessSent >= kGiveUpBytes) {
            socket->disconnectFromHost();
            return;
        }
        socket->write(filler);
        m_endlessSent += filler.size();
    }
}

void FaultyHttpServer::answer(QTcpSocket* socket, const peers::ReceivedRequest& received) {
    Request request{received.value("Range"), received.value("If-Range")};
    const qint64 size = m_content.size();
    qint64 first = 0;
    bool partial = false;
    // A stale If-Range leaves the request non-partial, so it gets the whole file with 200.
    if (request.range.startsWith("bytes=") &&
        (request.ifRange.isEmpty() || request.ifRange == m_etag)) {
        // For "bytes=100-" the dash is at index 9, so the three characters from index 6 give 100.
        first = request.range.mid(6, request.range.indexOf('-') - 6).toLongLong();
        partial = true;
    }

    QByteArray reply;
    QByteArray body;
    if (!received.url().path().toUtf8().startsWith(m_prefix)) {
        request.status = 404;
        reply = "HTTP/1.1 404 Not Found\r\n";
    } else if (partial && (first >= size || m_fault == Fault::AlwaysRangeNotSatisfiable)) {
        request.status = 416;
        reply = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                QByteArray::number(size) + "\r\nContent-Length: 0\r\n";
    } else if (partial) {
        request.status = 206;
        // With 10 bytes and a request from 4, the honest header is "bytes 4-9/10"; the fault makes
        // it "bytes 0-5/10" over the same six bytes.
        const qint64 claimed = m_fault == Fault::WrongContentRange ? 0 : first;
        body = m_content.mid(first);
        reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                QByteArray::number(claimed) + '-' + QByteArray::number(claimed + body.size() - 1) +
                '/' + QByteArray::number(size) + "\r\n";
    } else {
        request.status = 200;
        body = m_content;
        reply = "HTTP/1.1 200 OK\r\n";
    }
    reply += "ETag: " + m_etag + "\r\nConnection: close\r\n";
    const bool endless = (m_fault == Fault::Endless || m_fault == Fault::EndlessPastLength) &&
                         (request.status == 200 || request.status == 206);
    // The length is taken before any cut below, so a cut body falls short of what was announced.
    // The 416 reply already carries its own.
    if (request.status != 416 && (!endless || m_fault == Fault::EndlessPastLength))
        reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (endless) {
        m_requests.append(request);
        socket->write(reply + "Transfer-Encoding: chunked\r\n\r\n" +
                      (body.isEmpty() ? QByteArray() : chunked(body)));
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { topUp(socket); });
        topUp(socket);
        return;
    }
    reply += "\r\n";
    // A full answer counts as starting at byte 0. take() removes the cut, so a retry from the same
    // offset gets the rest undisturbed.
    const bool cutting = !body.isEmpty() && m_cuts.contains(first);
    if (cutting)
        body.truncate(m_cuts.take(first));
    m_requests.append(request);
    socket->write(reply + body);
    // A client that has not read anything yet may send the request again on
    // a closed connection; the cut must come after it has read the start.
    QTimer::singleShot(cutting ? 200 : 0, socket, [socket] { socket->disconnectFromHost(); });
}

} // namespace testsupport
