/*
 * Holds what HTTP calls share whatever carries them: time and size limits, redirect rules, and the
 * verdict on the answer. A transport subclass arms the timers as it sends and receives, passes the
 * final headers to begin, counts the body into m_received and checks overrun, and calls finish at
 * the end. An early end leaves its reason in m_abortReason, which finish puts before any other
 * outcome. Calls without a sink are bounded by a total deadline and maxBodyBytes, calls with one
 * by a minimum speed.
 */
#include "net/HttpCall.h"

#include "net/Diagnostics.h"

#include <QTimer>

namespace net {

QByteArray HttpResponse::header(const QByteArray& name) const {
    // The first match wins; an absent header and an empty one both give an empty array.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

qint64 contentLengthOf(const QByteArray& raw) {
    bool ok = false;
    // Repeated headers may arrive joined by commas, and the last value counts: "10, 20" gives 20.
    // Without a comma lastIndexOf gives -1, so the whole text is read. Anything that is no number
    // gives -1, length unknown.
    const qint64 length = raw.mid(raw.lastIndexOf(',') + 1).trimmed().toLongLong(&ok);
    return ok ? length : -1;
}

HttpCall::HttpCall(HttpRequest request, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_timer(new QTimer(this)),
      m_limitTimer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &HttpCall::onTimeout);
    connect(m_limitTimer, &QTimer::timeout, this, &HttpCall::onLimitTimer);
    // Started once here, so the deadline covers redirects too. With a sink the same timer waits
    // for begin and then repeats as the speed check.
    if (!m_request.sink && m_request.deadlineMs > 0) {
        m_limitTimer->setSingleShot(true);
        m_limitTimer->start(m_request.deadlineMs);
    }
}

void HttpCall::abort() {
    if (!m_finished)
        endWith(QStringLiteral("the request was cancelled"));
}

void HttpCall::endWith(const QString& reason) {
    // Set before stopping, since stopTransfer may run finish at once, and finish reads it.
    m_abortReason = reason;
    stopTransfer();
}

void HttpCall::armConnectTimer() {
    if (m_finished)
        return;
    // Both limits share m_timer; this flag lets onTimeout name the one that ran out.
    m_idleArmed = false;
    m_timer->start(m_request.connectTimeoutMs);
}

void HttpCall::armIdleTimer() {
    if (m_finished)
        return;
    m_idleArmed = true;
    // Starting a running timer restarts it, so the limit measures silence, not total time.
    m_timer->start(m_request.idleTimeoutMs);
}

bool HttpCall::accepted(int status) const {
    return (status >= 200 && status < 300) || m_request.alsoAccepted.contains(status);
}

bool HttpCall::followsRedirect(int status) const {
    // With maxRedirects at 0 a 3xx is an ordinary answer, left to accepted().
    return m_request.maxRedirects > 0 &&
           (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
}

void HttpCall::onTimeout() {
    // A request whose upload went on re-armed the idle limit before any answer.
    endWith(m_idleArmed
                ? QStringLiteral("no data for %1 s").arg(m_request.idleTimeoutMs / 1000.0)
                : QStringLiteral("no answer within %1 s").arg(m_request.connectTimeoutMs / 1000.0));
}

void HttpCall::onLimitTimer() {
    if (!m_request.sink) {
        endWith(
            QStringLiteral("no complete answer within %1 s").arg(m_request.deadlineMs / 1000.0));
        return;
    }
    // 1000 bytes/s over a window of 30000 ms asks for 30000 bytes.
    const qint64 floor = m_request.lowSpeedBytesPerSecond * m_request.lowSpeedWindowMs / 1000;
    if (m_received - m_receivedAtRateCheck >= floor) {
        // Each window is measured by itself: a fast start does not make up for a later stall.
        m_receivedAtRateCheck = m_received;
        return;
    }
    endWith(QStringLiteral("slower than %1 bytes/s for %2 s")
                .arg(m_request.lowSpeedBytesPerSecond)
                .arg(m_request.lowSpeedWindowMs / 1000.0));
}

// Gives the next address, or nothing. When a redirect is refused m_abortReason says why, so the
// caller can go straight to finish.
std::optional<QUrl> HttpCall::redirectTarget(int status, const QByteArray& location,
                                             const QUrl& from) {
    if (!followsRedirect(status))
        return std::nullopt;
    if (location.isEmpty()) {
        m_abortReason = QStringLiteral("HTTP %1 without a Location").arg(status);
        return std::nullopt;
    }
    if (m_redirectsFollowed == m_request.maxRedirects) {
        m_abortReason = QStringLiteral("more than %1 redirects").arg(m_request.maxRedirects);
        return std::nullopt;
    }
    // A relative Location is resolved against the hop that sent it, not against the first address.
    const QUrl target = from.resolved(QUrl::fromEncoded(location));
    const QString scheme = target.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        m_abortReason = QStringLiteral("refused a redirect to %1").arg(target.toDisplayString());
        return std::nullopt;
    }
    ++m_redirectsFollowed;
    // A POST goes on as a GET without body after 301, 302 or 303; 307 and 308 repeat it unchanged.
    // The request itself is altered, so later hops stay GET.
    if (m_request.method == "POST" && status != 307 && status != 308) {
        m_request.method = "GET";
        m_request.body.clear();
        m_request.contentType.clear();
    }
    return target;
}

bool HttpCall::begin(int status, qint64 contentLength, const HeaderList& headers) {
    m_response.status = status;
    m_accepted = accepted(status);
    // Only an accepted answer sets the length overrun checks against.
    if (m_accepted)
        m_announcedLength = contentLength;
    // An unknown length (-1) passes here; overrun catches an oversized body as it arrives.
    if (m_accepted && !m_request.sink && contentLength > m_request.maxBodyBytes) {
        endWith(QStringLiteral("the answer is larger than %1 bytes").arg(m_request.maxBodyBytes));
        return false;
    }
    // m_begun limits onBegin and the start of the speed check to once per call.
    if (!m_accepted || m_begun)
        return true;
    m_begun = true;
    if (m_request.sink && m_request.lowSpeedWindowMs > 0)
        m_limitTimer->start(m_request.lowSpeedWindowMs);
    if (!m_request.onBegin)
        return true;
    // An empty string is consent; other text becomes the failure's reason.
    const QString refusal = m_request.onBegin(status, contentLength, headers);
    if (refusal.isEmpty())
        return true;
    endWith(refusal);
    return false;
}

QString HttpCall::overrun() const {
    // With 10 bytes announced, the 11th is an overrun. A body that falls short is not noticed
    // here.
    if (m_announcedLength >= 0 && m_received > m_announcedLength)
        return QStringLiteral("the answer is longer than the %1 bytes it announced")
            .arg(m_announcedLength);
    if (!m_request.sink && m_received > m_request.maxBodyBytes)
        return QStringLiteral("the answer is larger than %1 bytes").arg(m_request.maxBodyBytes);
    return {};
}

void HttpCall::finish(const QUrl& finalUrl, const HeaderList& headers, const QString& reasonPhrase,
                      const QString& transportError) {
    m_timer->stop();
    m_limitTimer->stop();
    m_finished = true;
    m_response.finalUrl = finalUrl;
    m_response.headers = headers;
    const QString address = m_request.url.toDisplayString();
    // First, because a transfer stopped on purpose can also report a transport error, which would
    // hide the real reason. A refused status likewise comes before a transport error; status 0
    // means no answer was judged.
    if (!m_abortReason.isEmpty()) {
        m_result = base::Result<HttpResponse>::failure(
            QStringLiteral("%1: %2").arg(address, m_abortReason));
    } else if (m_response.status != 0 && !accepted(m_response.status)) {
        m_result = base::Result<HttpResponse>::failure(QStringLiteral("%1: HTTP %2 %3")
                                                           .arg(address)
                                                           .arg(m_response.status)
                                                           .arg(reasonPhrase)
                                                           .trimmed());
    } else if (!transportError.isEmpty()) {
        m_result = base::Result<HttpResponse>::failure(
            QStringLiteral("%1: %2").arg(address, transportError));
    } else {
        m_result = m_response;
    }
    // The query stays out: signed addresses carry their keys there.
    qCDebug(lcNet) << m_request.method
                   << m_request.url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo |
                                             QUrl::RemoveFragment)
                   << "status" << m_response.status << "bytes" << m_received << transportError
                   << m_abortReason;
    // Emitted last, with the result set and m_finished true, so a receiver may call abort()
    // without effect.
    Q_EMIT finished();
}

} // namespace net
