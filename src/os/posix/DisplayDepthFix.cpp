/*
 * No display depth is changed here; the result is always 0.
 */
#include "os/DisplayDepth.h"

namespace os {

int raisePrimaryDisplayTo32Bits() {
    return 0;
}

} // namespace os
