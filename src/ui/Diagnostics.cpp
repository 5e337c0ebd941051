#include "ui/Diagnostics.h"

namespace ui {
Q_LOGGING_CATEGORY(lcUi, "launcher.ui", QtInfoMsg)
} // namespace ui
