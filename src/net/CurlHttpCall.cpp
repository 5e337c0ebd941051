#include "net/CurlHttpCall.h"

#include "net/CurlSession.h"

#include <QIODevice>
#include <QNetworkProxyFactory>
#include <QScopedValueRollback>

namespace net {

namespace {

// Large enough that a fast line costs few calls per megabyte, small enough
// to stay out of the memory figures.
constexpr long kReceiveBufferBytes = 256 * 1024;

// What Qt Network would send a request to `url` through: the application's
// proxy or the system's (environment, PAC), and never one for loopback.
// curl's own environment handling differs (no_proxy, loopback), so Qt's
// answer decides; an empty address turns curl's off.
struct ProxyChoice {
    QByteArray address;
    QByteArray user;
    QByteArray password;
};

ProxyChoice proxyFor(const QUrl& url) {
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    const QNetworkProxy proxy = proxies.value(0, QNetworkProxy(QNetworkProxy::NoProxy));
    QString scheme;
    switch (proxy.type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
        scheme = QStringLiteral("http");
        break;
    case QNetworkProxy::Socks5Proxy:
        scheme = QStringLiteral("socks5h");
        break;
    default:
        return {};
    }
    QUrl address;
    address.setScheme(scheme);
    address.setHost(proxy.hostName());
    address.setPort(proxy.port());
    return {address.toEncoded(), proxy.user().toUtf8(), proxy.password().toUtf8()};
}

QByteArray statusReason(const QByteArray& statusLine, int& status) {
    // "HTTP/1.1 206 Partial Content", "HTTP/2 200"
    const QList<QByteArray> parts = statusLine.trimmed().split(' ');
    status = parts.value(1).toInt();
    return parts.size() > 2 ? statusLine.trimmed().mid(parts[0].size() + parts[1].size() + 2)
                            : QByteArray();
}

} // namespace

CurlHttpCall::CurlHttpCall(CurlSession& session, HttpRequest request, QObject* parent)
    : HttpCall(std::move(request), parent), m_session(session) {
    send(m_request.url);
}

CurlHttpCall::~CurlHttpCall() {
    release();
}

void CurlHttpCall::release() {
    if (m_easy) {
        m_session.remove(m_easy);
        curl_easy_cleanup(m_easy);
        m_easy = nullptr;
    }
    curl_slist_free_all(m_headerList);
    m_headerList = nullptr;
}

void CurlHttpCall::send(const QUrl& url) {
    m_hopUrl = url;
    m_hopStatus = 0;
    m_redirecting = false;
    m_reasonPhrase.clear();
    m_hopHeaders.clear();
    m_errorText[0] = '\0';

    m_easy = curl_easy_init();
    curl_easy_setopt(m_easy, CURLOPT_URL, url.toEncoded().constData());
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorText);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &CurlHttpCall::onHeader);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CurlHttpCall::onBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    // Qt Network checks no revocation lists either; a missing one must not fail a download.
    curl_easy_setopt(m_easy, CURLOPT_SSL_OPTIONS, long(CURLSSLOPT_NO_REVOKE));
    curl_easy_setopt(m_easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // The same agent as Qt Network's requests unless the request names one.
    curl_easy_setopt(m_easy, CURLOPT_USERAGENT,
                     m_request.userAgent.isEmpty() ? "Mozilla/5.0"
                                                   : m_request.userAgent.constData());

    const ProxyChoice proxy = proxyFor(url);
    curl_easy_setopt(m_easy, CURLOPT_PROXY, proxy.address.constData());
    if (!proxy.user.isEmpty()) {
        curl_easy_setopt(m_easy, CURLOPT_PROXYUSERNAME, proxy.user.constData());
        curl_easy_setopt(m_easy, CURLOPT_PROXYPASSWORD, proxy.password.constData());
    }

    HeaderList headers = m_request.headers;
    if (m_request.noCache)
        headers += {{"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
    if (!m_request.contentType.isEmpty())
        headers.append({"Content-Type", m_request.contentType});
    // curl would otherwise ask a server to confirm a POST body first.
    headers.append(HeaderList::value_type("Expect", QByteArray()));
    curl_slist_free_all(m_headerList);
    m_headerList = nullptr;
    for (const auto& [name, value] : headers) {
        // "Name:" alone takes out a header curl would add by itself.
        QByteArray line = name + ':';
        if (!value.isEmpty())
            line += ' ' + value;
        m_headerList = curl_slist_append(m_headerList, line.constData());
    }
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headerList);

    if (m_request.method == "GET") {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_request.body.size()));
        curl_easy_setopt(m_easy, CURLOPT_COPYPOSTFIELDS, m_request.body.constData());
        curl_easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, m_request.method.constData());
    }

    armConnectTimer();
    m_session.add(m_easy, [this](CURLcode code) { onDone(code); });
}

size_t CurlHttpCall::onHeader(char* data, size_t, size_t size, void* self) {
    auto* call = static_cast<CurlHttpCall*>(self);
    const QScopedValueRollback inCurl(call->m_inCurl, true);
    return call->headerLine(QByteArray(data, qsizetype(size))) ? size : 0;
}

size_t CurlHttpCall::onBody(char* data, size_t, size_t size, void* self) {
    auto* call = static_cast<CurlHttpCall*>(self);
    const QScopedValueRollback inCurl(call->m_inCurl, true);
    return call->body(data, qint64(size)) ? size : 0;
}

bool CurlHttpCall::headerLine(QByteArray line) {
    armIdleTimer();
    if (line.startsWith("HTTP/")) {
        // A new answer begins: an interim one (100) or the final one.
        m_reasonPhrase = QString::fromLatin1(statusReason(line, m_hopStatus));
        m_hopHeaders.clear();
        return true;
    }
    line = line.trimmed();
    if (!line.isEmpty()) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            m_hopHeaders.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        return true;
    }
    if (m_hopStatus < 200)
        return true;
    m_contentLength = -1;
    for (const auto& [name, value] : m_hopHeaders)
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            m_contentLength = contentLengthOf(value);
    if (followsRedirect(m_hopStatus)) {
        m_redirecting = true;
        return true;
    }
    // A refusal ends the transfer through curl, which then reports it done.
    return begin(m_hopStatus, m_contentLength, m_hopHeaders);
}

bool CurlHttpCall::body(const char* data, qint64 size) {
    armIdleTimer();
    if (m_redirecting || !m_accepted || !m_abortReason.isEmpty())
        return true;
    m_received += size;
    m_abortReason = overrun();
    if (!m_abortReason.isEmpty())
        return false;
    if (m_request.sink->write(data, size) != size) {
        m_abortReason =
            QStringLiteral("cannot write the download: %1").arg(m_request.sink->errorString());
        return false;
    }
    if (m_request.onProgress)
        m_request.onProgress(m_received, m_contentLength);
    return true;
}

void CurlHttpCall::stopTransfer() {
    // Inside curl's callbacks the transfer ends by their answer instead.
    if (!m_easy || m_inCurl)
        return;
    release();
    finish(m_hopUrl, m_hopHeaders, m_reasonPhrase, QString());
}

void CurlHttpCall::onDone(CURLcode code) {
    curl_easy_cleanup(m_easy);
    m_easy = nullptr;
    if (m_abortReason.isEmpty() && m_redirecting) {
        QByteArray location;
        for (const auto& [name, value] : m_hopHeaders)
            if (name.compare("Location", Qt::CaseInsensitive) == 0)
                location = value;
        if (const auto target = redirectTarget(m_hopStatus, location, m_hopUrl)) {
            send(*target);
            return;
        }
    }
    QString transportError;
    if (code != CURLE_OK)
        transportError = QString::fromUtf8(m_errorText[0] ? m_errorText : curl_easy_strerror(code));
    finish(m_hopUrl, m_hopHeaders, m_reasonPhrase, transportError);
}

} // namespace net
