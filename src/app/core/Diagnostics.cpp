/*
 * Defines the lcCore logging category, with debug messages off by default.
 */
#include "app/core/Diagnostics.h"

namespace core {
Q_LOGGING_CATEGORY(lcCore, "launcher.core", QtInfoMsg)
} // namespace core
