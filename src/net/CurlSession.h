#pragma once

#include <QHash>
#include <QObject>
#include <curl/curl.h>
#include <functional>

class QTimer;

namespace net {

// libcurl's transfers driven by the thread's Qt event loop: curl names the
// sockets and the timeout it waits for, socket notifiers and a timer tell it
// when they are due. So a transfer never blocks its thread, and peers and
// timers on the same thread keep working. Kept connections are reused from
// one transfer to the next.
class CurlSession : public QObject {
    Q_OBJECT
public:
    CurlSession();
    ~CurlSession() override;
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    // `done` runs once on this thread when the transfer ends by itself, never
    // after remove().
    void add(CURL* easy, std::function<void(CURLcode)> done);
    void remove(CURL* easy);

private:
    struct Watch;
    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* watch);
    static int onTimer(CURLM* multi, long timeoutMs, void* self);
    void watch(curl_socket_t socket, int what, Watch* existing);
    void act(curl_socket_t socket, int events);
    void reportDone();

    CURLM* m_multi;
    QTimer* m_timer;
    QHash<CURL*, std::function<void(CURLcode)>> m_done;
};

} // namespace net
