/*
 * Picks the transport for each request and builds a blocking form on the asynchronous one: start()
 * hands back a running call, fetch() waits for its finished signal.
 */
#include "net/HttpClient.h"

#include "net/CurlHttpCall.h"
#include "net/CurlSession.h"
#include "net/QtHttpCall.h"

#include <QEventLoop>
#include <QNetworkAccessManager>

namespace net {

HttpClient::HttpClient() : m_manager(std::make_unique<QNetworkAccessManager>()) {
    // QtHttpCall owns each reply and deletes it itself.
    m_manager->setAutoDeleteReplies(false);
}

HttpClient::~HttpClient() = default;

HttpCall* HttpClient::start(const HttpRequest& request, QObject* parent) {
    // Bulk without a sink stays on Qt Network.
    if (!request.sink || !request.bulk)
        return new QtHttpCall(m_manager.get(), request, parent);
    if (!m_curl)
        m_curl = std::make_unique<CurlSession>();
    return new CurlHttpCall(*m_curl, request, parent);
}

base::Result<HttpResponse> HttpClient::fetch(const HttpRequest& request) {
    std::unique_ptr<HttpCall> call(start(request));
    // A call already finished has sent its signal, so the loop would wait for ever.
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
