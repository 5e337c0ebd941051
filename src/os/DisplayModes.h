#pragma once

#include <vector>

namespace os {

struct DisplayMode {
    int width = 0;
    int height = 0;
};

// The modes the primary display offers, in the system's order (sizes repeat
// across depths and refresh rates). Empty where the system does not say.
std::vector<DisplayMode> primaryDisplayModes();

} // namespace os
