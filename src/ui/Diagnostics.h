#pragma once

#include <QLoggingCategory>

// Developer diagnostics of this library ("launcher.ui"; debug lines are off unless
// QT_LOGGING_RULES turns them on). What players and operators read goes to the
// run log instead.
namespace ui {
Q_DECLARE_LOGGING_CATEGORY(lcUi)
} // namespace ui
