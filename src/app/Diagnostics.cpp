/*
 * Defines the launcher.app logging category, enabled from info level upwards by default.
 */
#include "app/Diagnostics.h"

namespace app {
Q_LOGGING_CATEGORY(lcApp, "launcher.app", QtInfoMsg)
} // namespace app
