#pragma once

#include "peers/FakeHttpServer.h"

#include <QHash>
#include <QMutex>

namespace peers {

// The operator's catalogue web service: a gateway answer, signed mod
// information and server list documents, plain documents and error statuses.
// Signed requests are checked here on their own terms; a wrong sign or a time
// more than five minutes off gets 403.
class FakeCatalogueService {
public:
    explicit FakeCatalogueService(QString signKey, quint16 port = 0);

    bool listening() const { return m_http.listening(); }

    QString url(const QString& path) const { return m_http.baseUrl() + path; }
    FakeHttpServer& http() { return m_http; }

    // {"data": [addresses]}, served to signed gateway requests.
    void serveGateway(const QString& path, const QStringList& documentAddresses);
    // Any text in place of the gateway answer (signature still checked).
    void serveGatewayText(const QString& path, const QByteArray& text);
    void serveModList(const QString& path, const QByteArray& document);
    void serveServerList(const QString& path, const QByteArray& document);
    // No signature expected: the backup addresses.
    void servePlain(const QString& path, const QByteArray& document);
    void failWith(const QString& path, int status);
    // The next `count` requests of `path` get `status`; later ones its route.
    void failNext(const QString& path, int count, int status);

    int requestCount(const QString& path) const { return m_http.requestCount(path); }
    int rejectedSignatures() const;

private:
    enum class Kind { Gateway, ModList, ServerList, Plain, Failure };
    struct Route {
        Kind kind;
        QByteArray body;
        int status = 200;
    };
    FakeHttpServer::Reply answer(const ReceivedRequest& request);
    bool signatureHolds(const ReceivedRequest& request, Kind kind) const;
    void setRoute(const QString& path, Route route);

    QString m_signKey;
    mutable QMutex m_mutex;
    QHash<QString, Route> m_routes;
    QHash<QString, std::pair<int, int>> m_failures; // path -> requests left, status
    int m_rejected = 0;
    FakeHttpServer m_http;
};

} // namespace peers
