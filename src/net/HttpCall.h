#pragma once

#include "base/Result.h"
#include "net/HttpRequest.h"

#include <QObject>
#include <optional>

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
// the request's extra accepted ones), a timeout, or abort(). The rules every
// transport keeps (statuses, redirects, timeouts, the texts of failures) live
// here; a transport only moves the bytes.
class HttpCall : public QObject {
    Q_OBJECT
public:
    bool isFinished() const { return m_finished; }
    const base::Result<HttpResponse>& result() const { return m_result; }
    void abort();

Q_SIGNALS:
    void finished();

protected:
    HttpCall(HttpRequest request, QObject* parent);

    // Ends the current hop at once; the transport then reports through finish().
    virtual void stopTransfer() = 0;
    void endWith(const QString& reason);

    // Until an answer begins, then while data flows: a timeout names the one it ends by.
    void armConnectTimer();
    void armIdleTimer();
    bool accepted(int status) const;
    bool followsRedirect(int status) const;
    // Where the redirect of `status` leads, or nothing when it is refused
    // (the reason is kept) or when `status` is no redirect to follow.
    std::optional<QUrl> redirectTarget(int status, const QByteArray& location, const QUrl& from);
    // The final answer's status and headers arrived; false when the call ends.
    bool begin(int status, qint64 contentLength, const HeaderList& headers);
    // Why the body may not go on now that m_received bytes of it arrived:
    // past the length its answer announced (a chunked body may promise one
    // and never end) or, kept in memory, past the limit. Empty while it may.
    QString overrun() const;
    void finish(const QUrl& finalUrl, const HeaderList& headers, const QString& reasonPhrase,
                const QString& transportError);

    HttpRequest m_request;
    HttpResponse m_response;
    QString m_abortReason;
    qint64 m_received = 0;
    qint64 m_announcedLength = -1; // of the accepted answer's body
    bool m_begun = false;
    bool m_accepted = false;

private:
    void onTimeout();
    void onLimitTimer();

    QTimer* m_timer;
    bool m_idleArmed = false; // m_timer runs the idle limit, not the connect one
    QTimer* m_limitTimer;     // the deadline in memory, the rate check when streamed
    base::Result<HttpResponse> m_result = base::Result<HttpResponse>::failure(QString());
    qint64 m_receivedAtRateCheck = 0;
    int m_redirectsFollowed = 0;
    bool m_finished = false;
};

// Repeated headers arrive joined ("145, 3145851"); the last one counts.
qint64 contentLengthOf(const QByteArray& raw);

} // namespace net
