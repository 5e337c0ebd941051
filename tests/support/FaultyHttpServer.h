#pragma once

#include "peers/ReceivedRequest.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>

namespace testsupport {

// Serves one file on 127.0.0.1 (a free port, any path) with the faults a
// real server such as nginx will not produce on request: connections cut in
// the middle of the body, a Content-Range that does not continue where the
// client asked, 416 for every range, or a body that goes on past the file
// without end. Range and If-Range are honoured like a correct server otherwise.
class FaultyHttpServer : public QTcpServer {
public:
    enum class Fault {
        None,
        WrongContentRange,
        AlwaysRangeNotSatisfiable,
        Endless,           // chunked, no length: the file, then filler (256 MiB, then it gives up)
        EndlessPastLength, // the same, under the file's true Content-Length
    };
    struct Request {
        QByteArray range;   // empty when absent
        QByteArray ifRange; // empty when absent
        int status = 0;
    };

    explicit FaultyHttpServer(QByteArray content, QByteArray etag = "\"v1\"");
    ~FaultyHttpServer() override;

    QString url() const;
    void setContent(QByteArray content, QByteArray etag);
    void setFault(Fault fault) { m_fault = fault; }
    // Other targets than those starting with `prefix` get 404.
    void serveOnly(QByteArray prefix) { m_prefix = std::move(prefix); }
    // The next answer whose body starts at byte `first` is cut after `bytes` bytes.
    void cutAnswerFrom(qint64 first, qint64 bytes) { m_cuts.insert(first, bytes); }
    const QList<Request>& requests() const { return m_requests; }
    // Bytes of endless bodies handed to the connections so far.
    qint64 endlessBytesSent() const { return m_endlessSent; }
    // Connections still open.
    int openConnections() const { return m_open; }
    // The Range headers asked for, a repeated one once: the client's HTTP
    // layer may send a request again on its own when a connection closes.
    QList<QByteArray> distinctRanges() const;

protected:
    void incomingConnection(qintptr handle) override;

private:
    void answer(QTcpSocket* socket, const peers::ReceivedRequest& received);
    // Keeps a few chunks of filler queued on the socket while it is open.
    void topUp(QTcpSocket* socket);

    QByteArray m_content;
    QByteArray m_etag;
    Fault m_fault = Fault::None;
    QByteArray m_prefix = "/";
    QHash<qint64, qint64> m_cuts;
    QList<Request> m_requests;
    qint64 m_endlessSent = 0;
    int m_open = 0;
};

} // namespace testsupport
