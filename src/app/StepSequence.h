#pragma once

#include <functional>
#include <vector>

namespace app {

// One step of a sequence; false ends the sequence after it.
using Step = std::function<bool()>;

// Runs the steps in order. Each step may wait in a local event loop, during
// which the launcher can be closed: `cancelled` is asked between two steps,
// so no step needs to ask for itself. True when every step ran to its end.
inline bool runSteps(const std::vector<Step>& steps, const std::function<bool()>& cancelled) {
    for (const Step& step : steps) {
        if (cancelled() || !step())
            return false;
    }
    return !cancelled();
}

} // namespace app
