/*
 * Repeats a question to the gateway under an attempt limit and a time limit, pausing between
 * attempts through the caller's `wait`. The limits and `abandoned` are looked at between calls, so
 * a running `ask` or `wait` is not cut short.
 */
#include "catalogue/GatewayRetry.h"

#include <QElapsedTimer>

namespace catalogue {

bool AskGatewayWithRetries(const CatalogueTiming& timing, const std::function<GatewayAnswer()>& ask,
                           const std::function<void(qint64 ms)>& wait,
                           const std::function<bool()>& abandoned) {
    QElapsedTimer clock;
    clock.start();
    int attempts = 0;
    qint64 last = -1; // no attempt yet, or the next one may start at once
    for (;;) {
        if (abandoned() || clock.elapsed() > timing.overallMs)
            return false;
        if (last >= 0 && clock.elapsed() - last <= timing.betweenAttemptsMs) {
            // The test above is inclusive, hence the extra millisecond: 3000 ms into a 10000 ms
            // gap gives 7001.
            wait(timing.betweenAttemptsMs - (clock.elapsed() - last) + 1);
            continue;
        }
        last = clock.elapsed();
        ++attempts;
        const GatewayAnswer answer = ask();
        if (answer == GatewayAnswer::Loaded)
            return true;
        if (attempts >= timing.maxAttempts)
            return false;
        // A failed request still counts as an attempt.
        if (answer == GatewayAnswer::RequestFailed)
            last = -1;
    }
}

} // namespace catalogue
