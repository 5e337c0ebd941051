#pragma once

#include "base/Result.h"
#include "net/HttpRequest.h"

#include <QObject>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace net {

struct HttpResponse {
    int status = 0;
    QByteArray body; // empty when the request streamed into a sink
    HeaderList headers;
    QUrl finalUrl;

    QByteArray header(const QByteArray& name) const; // names compared without case
};

// One request in flight. Failures: a network error, a status outside 2xx (and
// the request's extra accepted ones), a timeout, or abort().
class HttpCall : public QObject {
    Q_OBJECT
public:
    bool isFinished() const { return m_finished; }
    const base::Result<HttpResponse>& result() const { return m_result; }
    void abort();

Q_SIGNALS:
    void finished();

private:
    friend class HttpClient;
    HttpCall(QNetworkAccessManager* manager, HttpRequest request, QObject* parent);

    void send(const QUrl& url);
    bool followsRedirect(int status) const;
    bool followRedirect();
    void onMetaData();
    void onReadyRead();
    void onTimeout();
    void onLimitTimer();
    void refuseLargeBody();
    void onFinished();
    void armTimer(int ms);
    bool accepted(int status) const;
    qint64 contentLength() const;
    bool transportFailed() const;

    QNetworkAccessManager* m_manager;
    QNetworkReply* m_reply = nullptr;
    HttpRequest m_request;
    QTimer* m_timer;
    QTimer* m_limitTimer; // the deadline in memory, the rate check when streamed
    HttpResponse m_response;
    QByteArray m_chunk; // the reused block of a streamed body
    base::Result<HttpResponse> m_result = base::Result<HttpResponse>::failure(QString());
    QString m_abortReason;
    qint64 m_received = 0;
    qint64 m_receivedAtRateCheck = 0;
    int m_redirectsFollowed = 0;
    bool m_begun = false;
    bool m_accepted = false;
    bool m_finished = false;
};

// Our HTTP client on Qt Network. One client per thread, made by the thread's
// owner and passed by reference to everything that requests on that thread:
// its manager keeps connections and TLS sessions (and cookies) from one
// request to the next. Its calls run on the thread that created it.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the request; the call belongs to `parent` (or to the caller).
    HttpCall* start(const HttpRequest& request, QObject* parent = nullptr);
    // Runs the request to its end in a local event loop, so the thread's
    // timers and windows keep working meanwhile.
    base::Result<HttpResponse> fetch(const HttpRequest& request);

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

// The body as UTF-8 text; invalid sequences become U+FFFD.
QString utf8Text(const QByteArray& body);

} // namespace net
