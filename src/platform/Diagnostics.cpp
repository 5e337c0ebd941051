/*
 * Defines the "launcher.platform" logging category, with debug messages off by default.
 */
#include "platform/Diagnostics.h"

namespace platform {
Q_LOGGING_CATEGORY(lcPlatform, "launcher.platform", QtInfoMsg)
} // namespace platform
