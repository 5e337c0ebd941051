#pragma once

#include <QLoggingCategory>

// Developer diagnostics of this library ("launcher.runlog"; debug lines are off unless
// QT_LOGGING_RULES turns them on). What players and operators read goes to the
// run log instead.
namespace runlog {
Q_DECLARE_LOGGING_CATEGORY(lcRunLog)
} // namespace runlog
