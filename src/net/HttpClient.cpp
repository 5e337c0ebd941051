#include "net/HttpClient.h"

#include "net/Diagnostics.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace net {

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

namespace {

constexpr qint64 kStreamBufferBytes = 1024 * 1024;

QNetworkRequest qtRequest(const HttpRequest& request, const QUrl& url) {
    QNetworkRequest qRequest(url);
    // Redirects are followed here, one request per hop: Qt's own following
    // drops its worker thread's clean-up connections and leaks each hop.
    qRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::ManualRedirectPolicy);
    if (!request.userAgent.isEmpty())
        qRequest.setRawHeader("User-Agent", request.userAgent);
    if (request.noCache) {
        qRequest.setRawHeader("Cache-Control", "no-cache");
        qRequest.setRawHeader("Pragma", "no-cache");
        qRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                              QNetworkRequest::AlwaysNetwork);
    }
    if (!request.contentType.isEmpty())
        qRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    for (const auto& [name, value] : request.headers)
        qRequest.setRawHeader(name, value);
    return qRequest;
}

} // namespace

HttpCall::HttpCall(QNetworkAccessManager* manager, HttpRequest request, QObject* parent)
    : QObject(parent), m_manager(manager), m_request(std::move(request)), m_timer(new QTimer(this)),
      m_limitTimer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &HttpCall::onTimeout);
    connect(m_limitTimer, &QTimer::timeout, this, &HttpCall::onLimitTimer);
    if (!m_request.sink && m_request.deadlineMs > 0) {
        m_limitTimer->setSingleShot(true);
        m_limitTimer->start(m_request.deadlineMs);
    }
    send(m_request.url);
}

void HttpCall::send(const QUrl& url) {
    m_reply =
        m_manager->sendCustomRequest(qtRequest(m_request, url), m_request.method, m_request.body);
    m_reply->setParent(this);
    // A streamed body passes through a bounded buffer: the network is read no
    // faster than the sink takes it, so memory stays flat whatever the size.
    if (m_request.sink)
        m_reply->setReadBufferSize(kStreamBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpCall::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpCall::onReadyRead);
    connect(m_reply, &QNetworkReply::uploadProgress, this,
            [this] { armTimer(m_request.idleTimeoutMs); });
    connect(m_reply, &QNetworkReply::finished, this, &HttpCall::onFinished);
    armTimer(m_request.connectTimeoutMs);
}

void HttpCall::armTimer(int ms) {
    if (!m_finished)
        m_timer->start(ms);
}

qint64 HttpCall::contentLength() const {
    // Repeated headers arrive joined ("145, 3145851"); the last one counts.
    const QByteArray raw = m_reply->rawHeader("Content-Length");
    bool ok = false;
    const qint64 length = raw.mid(raw.lastIndexOf(',') + 1).trimmed().toLongLong(&ok);
    return ok ? length : -1;
}

bool HttpCall::accepted(int status) const {
    return (status >= 200 && status < 300) || m_request.alsoAccepted.contains(status);
}

void HttpCall::abort() {
    if (m_finished)
        return;
    m_abortReason = QStringLiteral("the request was cancelled");
    m_reply->abort();
}

void HttpCall::onTimeout() {
    m_abortReason =
        m_begun ? QStringLiteral("no data for %1 s").arg(m_request.idleTimeoutMs / 1000.0)
                : QStringLiteral("no answer within %1 s").arg(m_request.connectTimeoutMs / 1000.0);
    m_reply->abort();
}

void HttpCall::onLimitTimer() {
    if (!m_request.sink) {
        m_abortReason =
            QStringLiteral("no complete answer within %1 s").arg(m_request.deadlineMs / 1000.0);
        m_reply->abort();
        return;
    }
    const qint64 floor = m_request.lowSpeedBytesPerSecond * m_request.lowSpeedWindowMs / 1000;
    if (m_received - m_receivedAtRateCheck >= floor) {
        m_receivedAtRateCheck = m_received;
        return;
    }
    m_abortReason = QStringLiteral("slower than %1 bytes/s for %2 s")
                        .arg(m_request.lowSpeedBytesPerSecond)
                        .arg(m_request.lowSpeedWindowMs / 1000.0);
    m_reply->abort();
}

void HttpCall::refuseLargeBody() {
    m_abortReason =
        QStringLiteral("the answer is larger than %1 bytes").arg(m_request.maxBodyBytes);
    m_reply->abort();
}

bool HttpCall::followsRedirect(int status) const {
    return m_request.maxRedirects > 0 &&
           (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
}

bool HttpCall::followRedirect() {
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!followsRedirect(status))
        return false;
    const QByteArray location = m_reply->rawHeader("Location");
    if (location.isEmpty()) {
        m_abortReason = QStringLiteral("HTTP %1 without a Location").arg(status);
        return false;
    }
    if (m_redirectsFollowed == m_request.maxRedirects) {
        m_abortReason = QStringLiteral("more than %1 redirects").arg(m_request.maxRedirects);
        return false;
    }
    const QUrl target = m_reply->url().resolved(QUrl::fromEncoded(location));
    const QString scheme = target.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        m_abortReason = QStringLiteral("refused a redirect to %1").arg(target.toDisplayString());
        return false;
    }
    ++m_redirectsFollowed;
    if (m_request.method == "POST" && status != 307 && status != 308) {
        m_request.method = "GET";
        m_request.body.clear();
        m_request.contentType.clear();
    }
    m_reply->disconnect(this);
    m_reply->deleteLater();
    send(target);
    return true;
}

void HttpCall::onMetaData() {
    armTimer(m_request.idleTimeoutMs);
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    const int code = status.toInt();
    if (followsRedirect(code))
        return;
    m_response.status = code;
    m_accepted = accepted(code);
    if (m_request.sink)
        m_reply->setReadBufferSize(kStreamBufferBytes);
    if (m_accepted && !m_request.sink && contentLength() > m_request.maxBodyBytes) {
        refuseLargeBody();
        return;
    }
    if (m_accepted && !m_begun) {
        m_begun = true;
        if (m_request.sink && m_request.lowSpeedWindowMs > 0)
            m_limitTimer->start(m_request.lowSpeedWindowMs);
        if (!m_request.onBegin)
            return;
        const QString refusal = m_request.onBegin(code, contentLength(), m_reply->rawHeaderPairs());
        if (!refusal.isEmpty()) {
            m_abortReason = refusal;
            m_reply->abort();
        }
    }
}

void HttpCall::onReadyRead() {
    if (!m_reply->isOpen())
        return; // aborted
    armTimer(m_request.idleTimeoutMs);
    if (!m_request.sink) {
        const QByteArray chunk = m_reply->readAll();
        if (!m_accepted || chunk.isEmpty() || !m_abortReason.isEmpty())
            return;
        if (m_response.body.size() + chunk.size() > m_request.maxBodyBytes) {
            refuseLargeBody();
            return;
        }
        m_received += chunk.size();
        m_response.body += chunk;
    } else {
        // One reused buffer: a large body streams without an allocation per block.
        m_chunk.resize(kStreamBufferBytes);
        qint64 got = 0;
        bool any = false;
        while ((got = m_reply->read(m_chunk.data(), m_chunk.size())) > 0) {
            if (!m_accepted || !m_abortReason.isEmpty())
                continue;
            any = true;
            m_received += got;
            if (m_request.sink->write(m_chunk.constData(), got) != got) {
                m_abortReason = QStringLiteral("cannot write the download: %1")
                                    .arg(m_request.sink->errorString());
                m_reply->abort();
                return;
            }
        }
        if (!any)
            return;
    }
    if (m_request.onProgress)
        m_request.onProgress(m_received, contentLength());
}

bool HttpCall::transportFailed() const {
    // Qt also reports HTTP statuses as errors (codes from 201 up); an accepted
    // status is an answer, a failure of the connection itself is not.
    const QNetworkReply::NetworkError error = m_reply->error();
    return error != QNetworkReply::NoError &&
           (m_response.status == 0 || error < QNetworkReply::ContentAccessDenied);
}

void HttpCall::onFinished() {
    onReadyRead();
    if (m_abortReason.isEmpty() && followRedirect())
        return;
    m_timer->stop();
    m_limitTimer->stop();
    m_finished = true;
    m_response.finalUrl = m_reply->url();
    for (const auto& pair : m_reply->rawHeaderPairs())
        m_response.headers.append(pair);
    const QString address = m_request.url.toDisplayString();
    if (!m_abortReason.isEmpty()) {
        m_result = base::Result<HttpResponse>::failure(
            QStringLiteral("%1: %2").arg(address, m_abortReason));
    } else if (m_response.status != 0 && !accepted(m_response.status)) {
        const QString reason =
            m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        m_result = base::Result<HttpResponse>::failure(QStringLiteral("%1: HTTP %2 %3")
                                                           .arg(address)
                                                           .arg(m_response.status)
                                                           .arg(reason)
                                                           .trimmed());
    } else if (transportFailed()) {
        m_result = base::Result<HttpResponse>::failure(
            QStringLiteral("%1: %2").arg(address, m_reply->errorString()));
    } else {
        m_result = m_response;
    }
    // The query stays out: signed addresses carry their keys there.
    qCDebug(lcNet) << m_request.method
                   << m_request.url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo |
                                             QUrl::RemoveFragment)
                   << "status" << m_response.status << "bytes" << m_received << m_reply->error()
                   << m_abortReason;
    Q_EMIT finished();
}

HttpClient::HttpClient() : m_manager(std::make_unique<QNetworkAccessManager>()) {
    m_manager->setAutoDeleteReplies(false);
}

HttpClient::~HttpClient() = default;

HttpCall* HttpClient::start(const HttpRequest& request, QObject* parent) {
    return new HttpCall(m_manager.get(), request, parent);
}

base::Result<HttpResponse> HttpClient::fetch(const HttpRequest& request) {
    std::unique_ptr<HttpCall> call(start(request));
    if (!call->isFinished()) {
        QEventLoop loop;
        QObject::connect(call.get(), &HttpCall::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The loop also ends when the thread is asked to quit.
    call->abort();
    return call->result();
}

QString utf8Text(const QByteArray& body) {
    return QString::fromUtf8(body);
}

} // namespace net
