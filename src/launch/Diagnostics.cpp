/*
 * Defines the launch code's logging category, which drops debug messages by default.
 */
#include "launch/Diagnostics.h"

namespace launch {
Q_LOGGING_CATEGORY(lcLaunch, "launcher.launch", QtInfoMsg)
} // namespace launch
