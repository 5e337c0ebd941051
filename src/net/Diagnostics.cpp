/*
 * Defines the net logging category, with debug messages off by default.
 */
#include "net/Diagnostics.h"

namespace net {
Q_LOGGING_CATEGORY(lcNet, "launcher.net", QtInfoMsg)
} // namespace net
