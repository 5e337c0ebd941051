/*
 * Moves a file over another by a single system call and turns a failure into a status with both
 * paths and the system's message.
 */
#include "os/FileReplace.h"

#include <QDir>
#include <windows.h>

namespace os {

base::Status replaceFile(const QString& from, const QString& to) {
    const QString source = QDir::toNativeSeparators(from);
    const QString target = QDir::toNativeSeparators(to);
    // Without the copy flag, a move to another volume fails; write-through delays the return until
    // the move is on disk.
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(source.utf16()),
                    reinterpret_cast<const wchar_t*>(target.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return base::success();
    return base::Status::failure(
        QStringLiteral("cannot move %1 to %2: %3")
            .arg(source, target, qt_error_string(static_cast<int>(GetLastError()))));
}

} // namespace os
