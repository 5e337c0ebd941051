#pragma once

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

namespace peers {

// An HTTP server on 127.0.0.1 (a free port) whose answers a test chooses.
class FakeHttpServer : public QAbstractHttpServer {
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
    using Handler = std::function<Reply(const QHttpServerRequest&)>;

    // Port 0 takes a free port; listening() tells whether the port was free.
    explicit FakeHttpServer(Handler handler = {}, quint16 port = 0);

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

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Handler m_handler;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<QUrl> m_requests;
    QSet<quint16> m_clientPorts; // one per connection: loopback clients differ only in port
    bool m_holding = false;
    std::vector<std::unique_ptr<QHttpServerResponder>> m_held;
};

// A port on 127.0.0.1 on which nothing listens.
quint16 closedPort();

} // namespace peers
