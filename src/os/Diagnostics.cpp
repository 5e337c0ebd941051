#include "os/Diagnostics.h"

namespace os {
Q_LOGGING_CATEGORY(lcOs, "launcher.os", QtInfoMsg)
} // namespace os
