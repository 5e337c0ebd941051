#pragma once

#include <QString>

namespace update {

// After unpacking: names the client program "Game.exe" unless that name is
// taken. Other names are left as they are: the unpacking reads every member
// name as its archive says (UTF-8 when flagged, else the ANSI code page), so
// no name needs repairing, and a name already in the folder is the player's.
// The launcher's own copies are left alone.
void ModifyExeFileName(const QString& Folder, const QString& sAppName);

} // namespace update
