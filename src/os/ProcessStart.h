#pragma once

#include <QString>
#include <QStringList>

namespace os {

// Starts a program with one argument in the given working folder and does not
// wait for it, at normal priority on Windows (on POSIX at this process's own).
// A Windows executable runs through Wine on POSIX (WINE, else wine on PATH).
// Answers 0, or a system error code.
int startProcess(const QString& program, const QString& argument, const QString& workingFolder);
// The same with any number of arguments.
int startProcess(const QString& program, const QStringList& arguments,
                 const QString& workingFolder);

// Whether a child process started by this program has ended (reaping it).
bool processHasEnded(qint64 pid);

} // namespace os
