/*
 * Runs libcurl's multi interface from the Qt event loop. curl says through onSocket and onTimer
 * what it waits for; these set up notifiers and a timer, whose signals come back through act,
 * which lets curl work and then has reportDone hand out the results. m_done holds the callback of
 * each transfer still attached, and so tells remove and the destructor what to detach. The easy
 * handles themselves stay the caller's to clean up.
 */
#include "net/CurlSession.h"

#include <QSocketNotifier>
#include <QTimer>
#include <memory>
#include <mutex>

namespace net {

// One per watched socket. curl keeps the pointer, given by curl_multi_assign, and passes it back
// to onSocket.
struct CurlSession::Watch {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
};

CurlSession::CurlSession() : m_timer(new QTimer(this)) {
    static std::once_flag initialized;
    // Global to the process, so it runs once however many sessions are made, on whatever threads.
    std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlSession::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlSession::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer->setSingleShot(true);
    // CURL_SOCKET_TIMEOUT tells curl that its timeout is due rather than a socket.
    connect(m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlSession::~CurlSession() {
    // Handles must leave before the multi handle is cleaned up. Their callbacks are not run.
    for (CURL* easy : m_done.keys())
        curl_multi_remove_handle(m_multi, easy);
    // Kept connections close here, and curl says goodbye to their sockets.
    curl_multi_cleanup(m_multi);
}

void CurlSession::add(CURL* easy, std::function<void(CURLcode)> done) {
    m_done.insert(easy, std::move(done));
    curl_multi_add_handle(m_multi, easy);
}

void CurlSession::remove(CURL* easy) {
    // A transfer already reported is no longer in m_done, so removing it again does nothing.
    if (m_done.remove(easy))
        curl_multi_remove_handle(m_multi, easy);
}

int CurlSession::onSocket(CURL*, curl_socket_t socket, int what, void* self, void* watch) {
    static_cast<CurlSession*>(self)->watch(socket, what, static_cast<Watch*>(watch));
    return 0;
}

int CurlSession::onTimer(CURLM*, long timeoutMs, void* self) {
    // curl must not be called back from here: a due timeout runs from the loop.
    QTimer* timer = static_cast<CurlSession*>(self)->m_timer;
    // curl passes -1 to cancel the timer; 0 means as soon as the loop runs.
    if (timeoutMs < 0)
        timer->stop();
    else
        timer->start(int(timeoutMs));
    return 0;
}

void CurlSession::watch(curl_socket_t socket, int what, Watch* existing) {
    if (what == CURL_POLL_REMOVE) {
        // A notifier may be the one whose signal is running now.
        if (existing) {
            // Released from their owners first, so deleting the entry does not delete the
            // notifiers with it.
            for (auto* notifier : {existing->read.release(), existing->write.release()})
                if (notifier) {
                    notifier->setEnabled(false);
                    notifier->deleteLater();
                }
            delete existing;
        }
        curl_multi_assign(m_multi, socket, nullptr);
        return;
    }
    Watch* entry = existing ? existing : new Watch;
    if (!existing)
        curl_multi_assign(m_multi, socket, entry);
    const auto arm = [&](std::unique_ptr<QSocketNotifier>& notifier, QSocketNotifier::Type type,
                         bool wanted, int event) {
        // Notifiers are made on first need, then only switched: going from write to read disables
        // one and creates or enables the other.
        if (!notifier && wanted) {
            notifier = std::make_unique<QSocketNotifier>(qintptr(socket), type);
            connect(notifier.get(), &QSocketNotifier::activated, this,
                    [this, socket, event] { act(socket, event); });
        }
        if (notifier)
            notifier->setEnabled(wanted);
    };
    arm(entry->read, QSocketNotifier::Read, what & CURL_POLL_IN, CURL_CSELECT_IN);
    arm(entry->write, QSocketNotifier::Write, what & CURL_POLL_OUT, CURL_CSELECT_OUT);
}

void CurlSession::act(curl_socket_t socket, int events) {
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    reportDone();
}

void CurlSession::reportDone() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // Both are copied out now because removing the handle invalidates the message.
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        curl_multi_remove_handle(m_multi, easy);
        // The callback may start the next hop and so add to this session.
        if (auto done = m_done.take(easy))
            done(code);
    }
}

} // namespace net
