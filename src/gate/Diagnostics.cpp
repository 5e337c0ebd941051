/*
 * Defines the gate's logging category, with debug messages off by default.
 */
#include "gate/Diagnostics.h"

namespace gate {
Q_LOGGING_CATEGORY(lcGate, "launcher.gate", QtInfoMsg)
} // namespace gate
