#pragma once

#include <QString>

namespace app {

// A self-update keeps the launcher it replaced beside the new one until the
// new one has finished its start-up check once. When the new build fails
// before that, the swap script puts the previous launcher back, starts it and
// leaves it a note naming the build that failed.

// Writes the note's news to the run log and removes it. Answers the MD5 of
// the build that failed, which this run does not fetch again; empty when
// there was no note or it named none.
QString reportFailedBuild(const QString& launcherPath);
// The start-up check has finished: the previous launcher is no longer needed.
void dropPreviousLauncher(const QString& launcherPath);

} // namespace app
