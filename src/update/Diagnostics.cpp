/*
 * Defines the update code's logging category, with debug messages off by default.
 */
#include "update/Diagnostics.h"

namespace update {
Q_LOGGING_CATEGORY(lcUpdate, "launcher.update", QtInfoMsg)
} // namespace update
