#pragma once

#include <chrono>
#include <cstdint>

namespace os {

// A monotonic millisecond clock, wrapping at 32 bits like the system tick count.
inline std::uint32_t tickCount() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace os
