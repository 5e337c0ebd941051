#include "net/QtHttpCall.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace net {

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

QtHttpCall::QtHttpCall(QNetworkAccessManager* manager, HttpRequest request, QObject* parent)
    : HttpCall(std::move(request), parent), m_manager(manager) {
    send(m_request.url);
}

void QtHttpCall::send(const QUrl& url) {
    m_reply =
        m_manager->sendCustomRequest(qtRequest(m_request, url), m_request.method, m_request.body);
    m_reply->setParent(this);
    // The body passes through a bounded buffer: the network is read no faster
    // than this thread takes it, so memory stays flat whatever the size, and a
    // call that ends reads no more from a flooding peer (without it Qt's
    // network thread reads on, by the gigabyte, before and after the abort).
    // Qt's network thread takes the size only once it has the request, which
    // it gets now or from the next turn of this thread's loop: sent from that
    // turn, the size follows it both ways. A form's small answer is left
    // unbounded: a bounded one often costs the platform's next request its
    // kept connection; it is still cut off at its limit.
    if (m_request.sink || m_request.body.isEmpty())
        QMetaObject::invokeMethod(
            m_reply,
            [reply = QPointer(m_reply)] {
                if (reply)
                    reply->setReadBufferSize(kStreamBufferBytes);
            },
            Qt::QueuedConnection);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &QtHttpCall::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &QtHttpCall::onReadyRead);
    connect(m_reply, &QNetworkReply::uploadProgress, this, [this] { armIdleTimer(); });
    connect(m_reply, &QNetworkReply::finished, this, &QtHttpCall::onFinished);
    armConnectTimer();
}

void QtHttpCall::stopTransfer() {
    m_reply->abort();
}

qint64 QtHttpCall::contentLength() const {
    return contentLengthOf(m_reply->rawHeader("Content-Length"));
}

void QtHttpCall::onMetaData() {
    armIdleTimer();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || followsRedirect(status.toInt()))
        return;
    begin(status.toInt(), contentLength(), m_reply->rawHeaderPairs());
}

void QtHttpCall::onReadyRead() {
    if (!m_reply->isOpen())
        return; // aborted
    armIdleTimer();
    if (!m_request.sink) {
        const QByteArray chunk = m_reply->readAll();
        if (!m_accepted || chunk.isEmpty() || !m_abortReason.isEmpty())
            return;
        m_received += chunk.size();
        if (const QString reason = overrun(); !reason.isEmpty()) {
            endWith(reason);
            return;
        }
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
            if (const QString reason = overrun(); !reason.isEmpty()) {
                endWith(reason);
                return;
            }
            if (m_request.sink->write(m_chunk.constData(), got) != got) {
                endWith(QStringLiteral("cannot write the download: %1")
                            .arg(m_request.sink->errorString()));
                return;
            }
        }
        if (!any)
            return;
    }
    if (m_request.onProgress)
        m_request.onProgress(m_received, contentLength());
}

QString QtHttpCall::transportError() const {
    // Qt also reports HTTP statuses as errors (codes from 201 up); an accepted
    // status is an answer, a failure of the connection itself is not.
    const QNetworkReply::NetworkError error = m_reply->error();
    const bool failed = error != QNetworkReply::NoError &&
                        (m_response.status == 0 || error < QNetworkReply::ContentAccessDenied);
    return failed ? m_reply->errorString() : QString();
}

void QtHttpCall::onFinished() {
    onReadyRead();
    if (m_abortReason.isEmpty()) {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const auto target = redirectTarget(status, m_reply->rawHeader("Location"), m_reply->url());
        if (target) {
            m_reply->disconnect(this);
            m_reply->deleteLater();
            send(*target);
            return;
        }
    }
    finish(m_reply->url(), m_reply->rawHeaderPairs(),
           m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
           transportError());
}

} // namespace net
