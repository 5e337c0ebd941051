/*
 * Defines the logging category, enabled from info level up by default.
 */
#include "runlog/Diagnostics.h"

namespace runlog {
Q_LOGGING_CATEGORY(lcRunLog, "launcher.runlog", QtInfoMsg)
} // namespace runlog
