#pragma once

#include <QString>

namespace os {

// After this call a crash of the process leaves a report for the operator's
// support: a fatal signal on POSIX writes the stack trace to `reportPath`, an
// unhandled exception on Windows writes a minidump there; either way one line
// naming the report is appended to the run log at `runLogPath`. Both paths
// are fixed here, so the handler itself only writes (what a crashed process
// can still do safely). The process then ends as it would have.
void installCrashReporter(const QString& reportPath, const QString& runLogPath);

// The report's file name ending on this system: ".txt" (a stack trace) or
// ".dmp" (a minidump).
QString crashReportSuffix();

} // namespace os
