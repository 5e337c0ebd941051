#pragma once

#include <QString>

namespace os {

// The description and version a file carries: the version resource of a
// Windows executable (read here on every system), or the version note our
// own ELF binaries are built with. Empty texts when the file has neither.
// Our own programs add the fingerprint of the settings they were built with;
// a Windows program may carry an application manifest (its XML text).
struct FileVersionInfo {
    QString FileDescription;
    QString FileVersion;
    QString SettingsFingerprint;
    QString Manifest;
};

FileVersionInfo readFileVersionInfo(const QString& path);
// The same from a file's bytes in memory.
FileVersionInfo fileVersionInfoFromBytes(const QByteArray& data);

// The ELF note section and owner name of our binaries' version notes.
inline constexpr char kVersionNoteSection[] = ".note.launcher";
inline constexpr char kVersionNoteOwner[] = "LAUNCHER";

} // namespace os
