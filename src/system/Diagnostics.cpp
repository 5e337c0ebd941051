/*
 * Defines the lcSystem logging category with info as its default threshold.
 */
#include "system/Diagnostics.h"

namespace sys {
Q_LOGGING_CATEGORY(lcSystem, "launcher.system", QtInfoMsg)
} // namespace sys
