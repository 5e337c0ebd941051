/*
 * Turns an asynchronous call into a blocking one: a local event loop runs until the call finishes,
 * while a timer watches the stop flag.
 */
#include "update/StoppableCall.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>

namespace update {

base::Result<net::HttpResponse> RunStoppable(net::HttpClient& client,
                                             const net::HttpRequest& request,
                                             const std::atomic_bool* stop) {
    std::unique_ptr<net::HttpCall> call(client.start(request));
    // For a finished call the loop could wait for a signal already emitted.
    if (!call->isFinished()) {
        QEventLoop loop;
        QObject::connect(call.get(), &net::HttpCall::finished, &loop, &QEventLoop::quit);
        QTimer stopPoll;
        if (stop) {
            QObject::connect(&stopPoll, &QTimer::timeout, &loop, [&] {
                if (stop->load())
                    call->abort();
            });
            stopPoll.start(100);
        }
        // A stop set beforehand skips the wait.
        if (!(stop && stop->load()))
            loop.exec();
    }
    call->abort();
    return call->result();
}

} // namespace update
