#pragma once

#include <QtGlobal>
#include <functional>

namespace catalogue {

// How patiently the catalogue is asked.
struct CatalogueTiming {
    qint64 overallMs = 360000;
    qint64 betweenAttemptsMs = 10000;
    int maxAttempts = 4;
    // One catalogue answer must be complete within this time, however it trickles in.
    int requestDeadlineMs = 60000;
    // A server list that could not be fetched is asked for again after this
    // pause, doubled at each failure up to the cap.
    qint64 serverListRetryMs = 15000;
    qint64 serverListRetryCapMs = 240000;
};

// What one question to the gateway gave.
enum class GatewayAnswer { Loaded, NotLoaded, RequestFailed };

// Asks until a document loads, the attempts or the overall time run out, or
// `abandoned` says stop. Attempts are `betweenAttemptsMs` apart, except that
// a failed request may be repeated at once.
bool AskGatewayWithRetries(const CatalogueTiming& timing, const std::function<GatewayAnswer()>& ask,
                           const std::function<void(qint64 ms)>& wait,
                           const std::function<bool()>& abandoned);

} // namespace catalogue
