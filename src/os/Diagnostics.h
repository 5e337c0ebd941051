#pragma once

#include <QLoggingCategory>

// Developer diagnostics of this library ("launcher.os"; debug lines are off unless
// QT_LOGGING_RULES turns them on). What players and operators read goes to the
// run log instead.
namespace os {
Q_DECLARE_LOGGING_CATEGORY(lcOs)
} // namespace os
