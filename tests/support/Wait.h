#pragma once

#include <functional>

namespace testsupport {

// Runs this thread's event loop until the condition holds or the time is up;
// answers the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

} // namespace testsupport
