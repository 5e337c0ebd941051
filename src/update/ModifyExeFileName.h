#pragma once

#include <QString>

namespace update {

// After unpacking: gives files whose UTF-8 names were read in the ANSI code
// page their proper names, and names the client program "Game.exe" unless
// that name is taken. The launcher's own copies are left alone.
void ModifyExeFileName(const QString& Folder, const QString& sAppName);

} // namespace update
