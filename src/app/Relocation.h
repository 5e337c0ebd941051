#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace app {

// Where a launcher started from the Windows system drive moves itself: the
// folder "Vokm2/" on the first other fixed drive from C to Z ("D:/Vokm2/").
// None when the launcher is not on the system drive (POSIX has none) or no
// other fixed drive exists.
std::optional<QString> relocationFolder(const QString& launcherPath, const QString& systemDrive,
                                        const std::function<bool(const QString&)>& isFixedDrive);

// Copies the launcher into its relocation folder and starts the script that
// deletes this file once the process has ended and starts the copy. True
// when that script runs and this process must end at once; false when the
// launcher stays where it is.
bool relocateFromSystemDrive(const QString& launcherPath);

} // namespace app
