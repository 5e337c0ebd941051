#pragma once

#include "base/Result.h"
#include "net/HttpClient.h"

#include <atomic>

namespace update {

// Runs the request to its end like HttpClient::fetch, and abandons it within
// 100 ms once `stop` is set.
base::Result<net::HttpResponse> RunStoppable(net::HttpClient& client,
                                             const net::HttpRequest& request,
                                             const std::atomic_bool* stop);

} // namespace update
