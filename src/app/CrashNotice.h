#pragma once

#include <QString>

namespace app {

// Where a crash of the launcher leaves its report: beside its run log, named
// after it ("<title>-crash.txt", or ".dmp" on Windows).
QString crashReportPath(const QString& runLogPath);

// The report the last run's crash left at `reportPath`, moved to a name of
// its own (the time it was written) so that the next crash does not
// overwrite it and the player is told of it once. Empty when the last run
// did not crash.
QString takeCrashReport(const QString& reportPath);

} // namespace app
