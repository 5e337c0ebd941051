#pragma once

#include "peers/ReceivedRequest.h"
#include "peers/RequestReader.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>
#include <functional>

class QTcpSocket;

namespace peers {

// An HTTP/1.1 server on 127.0.0.1 (a free port) whose answers a test chooses.
// A connection carries requests until the client asks to close it.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    struct Reply {
        Reply(int status_ = 200, QByteArray body_ = {},
              QByteArray contentType_ = "application/json",
              QList<QPair<QByteArray, QByteArray>> headers_ = {})
            : status(status_), body(std::move(body_)), contentType(std::move(contentType_)),
              headers(std::move(headers_)) {}
        int status;
        QByteArray body;
        QByteArray contentType;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    using Handler = std::function<Reply(const ReceivedRequest&)>;

    // Port 0 takes a free port; listening() tells whether the port was free.
    explicit FakeHttpServer(Handler handler = {}, quint16 port = 0);
    ~FakeHttpServer() override;

    bool listening() const { return m_port != 0; }

    quint16 port() const { return m_port; }
    QString baseUrl() const;
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // The request targets seen so far (path and query).
    QStringList requests() const;
    int requestCount(const QString& path) const;
    // The client connections that carried requests so far.
    int connectionCount() const;
    // While held, requests are recorded but not answered: a peer that hangs.
    // Releasing answers the held ones with 503.
    void holdAnswers(bool hold);

private:
    struct Connection {
        RequestReader reader;
        bool carriedRequest = false;
        bool awaitingAnswer = false; // a held request; later ones wait behind it
    };
    struct HeldAnswer {
        QPointer<QTcpSocket> socket;
        ReceivedRequest request;
    };

    void accept();
    void serve(QTcpSocket* socket);
    void record(const ReceivedRequest& request, Connection& connection);
    void forget(QTcpSocket* socket);

    Handler m_handler;
    QTcpServer m_server;
    quint16 m_port = 0;
    QHash<QTcpSocket*, Connection> m_connections;
    bool m_holding = false;
    QList<HeldAnswer> m_held;
    mutable QMutex m_mutex;
    QList<QUrl> m_requests;
    int m_connectionsWithRequests = 0;
};

// A port on 127.0.0.1 on which nothing listens.
quint16 closedPort();

} // namespace peers
