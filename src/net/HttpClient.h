#pragma once

#include "base/Result.h"
#include "net/HttpCall.h"

#include <memory>

class QNetworkAccessManager;

namespace net {

class CurlSession;

// Our HTTP client. One client per thread, made by the thread's owner and
// passed by reference to everything that requests on that thread: it keeps
// connections and TLS sessions (and cookies) from one request to the next.
// Bulk answers (packages) travel over libcurl, which writes them straight
// into their sink at the line's speed; every other request over Qt Network.
// Its calls run on the thread that created it.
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
    std::unique_ptr<CurlSession> m_curl; // made on the first bulk request
};

// The body as UTF-8 text; invalid sequences become U+FFFD.
QString utf8Text(const QByteArray& body);

} // namespace net
