#include "os/StandardStreams.h"

namespace os {

void useBinaryStandardStreams() {}

} // namespace os
