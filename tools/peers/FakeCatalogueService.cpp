/*
 * Serves catalogue documents from a table of routes keyed by URL path. The serve methods and
 * failWith fill the table through setRoute, and answer looks the path up, applies pending failures
 * and checks the signature where the kind of route needs one. Routes, failure counts and the count
 * of rejected signatures are guarded by m_mutex, which answer holds throughout.
 */
#include "peers/FakeCatalogueService.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace peers {

namespace {

QString md5Lower(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Removes one occurrence only; text without the part comes back unchanged.
QString removeFirst(QString text, const QString& part) {
    const qsizetype at = text.indexOf(part);
    return at < 0 ? text : text.remove(at, part.size());
}

} // namespace

FakeCatalogueService::FakeCatalogueService(QString signKey, quint16 port)
    : m_signKey(std::move(signKey)),
      m_http([this](const ReceivedRequest& request) { return answer(request); }, port) {}

// A second route for the same path replaces the first, but failures set with failNext stay.
void FakeCatalogueService::setRoute(const QString& path, Route route) {
    QMutexLocker lock(&m_mutex);
    m_routes.insert(path, std::move(route));
}

void FakeCatalogueService::serveGateway(const QString& path, const QStringList& documentAddresses) {
    const QJsonObject answer{
        {QStringLiteral("data"), QJsonArray::fromStringList(documentAddresses)}};
    serveGatewayText(path, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

void FakeCatalogueService::serveGatewayText(const QString& path, const QByteArray& text) {
    setRoute(path, {Kind::Gateway, text});
}

void FakeCatalogueService::serveModList(const QString& path, const QByteArray& document) {
    setRoute(path, {Kind::ModList, document});
}

void FakeCatalogueService::serveServerList(const QString& path, const QByteArray& document) {
    setRoute(path, {Kind::ServerList, document});
}

void FakeCatalogueService::servePlain(const QString& path, const QByteArray& document) {
    setRoute(path, {Kind::Plain, document});
}

void FakeCatalogueService::failWith(const QString& path, int status) {
    setRoute(path, {Kind::Failure, "failure", status});
}

// The route itself is untouched. The path needs one for the failures to show, because answer gives
// 404 to an unknown path first.
void FakeCatalogueService::failNext(const QString& path, int count, int status) {
    QMutexLocker lock(&m_mutex);
    m_failures.insert(path, {count, status});
}

int FakeCatalogueService::rejectedSignatures() const {
    QMutexLocker lock(&m_mutex);
    return m_rejected;
}

bool FakeCatalogueService::signatureHolds(const ReceivedRequest& request, Kind kind) const {
    const QUrlQuery query(request.url());
    const QString time = query.queryItemValue(QStringLiteral("time"));
    bool ok = false;
    const qint64 seconds = time.toLongLong(&ok);
    // The clock may differ by 300 seconds either way; a time that is not a number fails as well.
    if (!ok || qAbs(seconds - QDateTime::currentSecsSinceEpoch()) > 300)
        return false;
    QString signedText;
    if (kind == Kind::Gateway) {
        if (query.queryItemValue(QStringLiteral("type")) != QLatin1String("getaway"))
            return false;
        signedText = QStringLiteral("key=%1&time=%2").arg(m_signKey, time);
    } else {
        const QString variant = kind == Kind::ModList
                                    ? QStringLiteral("/gsl/auth/mod_list_auth")
                                    : QStringLiteral("/gsl/auth/server_list_auth");
        // The address without its two fixed parts is what gets signed:
        // "/gsl/auth/mod_list_auth/gsl/main/x.json" becomes "/gsl/main/x.json" and then "x.json".
        const QString data =
            removeFirst(removeFirst(request.url().path(), variant), QStringLiteral("/gsl/main/"));
        signedText = QStringLiteral("data=%1&key=%2&time=%3").arg(data, m_signKey, time);
    }
    return query.queryItemValue(QStringLiteral("sign")) == md5Lower(signedText);
}

FakeHttpServer::Reply FakeCatalogueService::answer(const ReceivedRequest& request) {
    QMutexLocker lock(&m_mutex);
    const auto found = m_routes.constFind(request.url().path());
    if (found == m_routes.cend())
        return {404, "not found", "text/plain"};
    const Route route = *found;
    if (auto failure = m_failures.find(request.url().path());
        failure != m_failures.end() && failure->first > 0) {
        // With a count of 2, two requests take it to 1 and 0, and the third reaches the route.
        // This comes before the signature check, so such requests never count as rejected.
        --failure->first;
        return {failure->second, "failure", "text/plain"};
    }
    if (route.kind == Kind::Failure)
        return {route.status, route.body, "text/plain"};
    // Plain routes skip the check, so they work without "time" or "sign".
    if (route.kind != Kind::Plain && !signatureHolds(request, route.kind)) {
        ++m_rejected;
        return {403, "bad signature", "text/plain"};
    }
    return {200, route.body, "application/json"};
}

} // namespace peers
