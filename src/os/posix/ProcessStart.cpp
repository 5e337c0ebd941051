/*
 * Starts programs in a given working folder and tells whether a child has ended. Windows
 * executables are handed to Wine, other programs run directly. Starting returns 0 or an errno
 * value and does not wait.
 */
#include "os/ProcessStart.h"

#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace os {

namespace {

// Windows executables begin with the bytes "MZ". A file that cannot be read counts as native,
// leaving posix_spawn to report the error.
bool isWindowsExecutable(const QString& program) {
    QFile file(program);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "MZ";
}

QString wineProgram() {
    const QString fromEnvironment = qEnvironmentVariable("WINE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::findExecutable(QStringLiteral("wine"));
}

} // namespace

int startProcess(const QString& program, const QString& argument, const QString& workingFolder) {
    return startProcess(program, QStringList{argument}, workingFolder);
}

int startProcess(const QString& program, const QStringList& arguments,
                 const QString& workingFolder) {
    QStringList command = QStringList{program} + arguments;
    if (isWindowsExecutable(program)) {
        const QString wine = wineProgram();
        if (wine.isEmpty())
            return ENOENT;
        command.prepend(wine);
    }
    std::vector<QByteArray> encoded;
    for (const QString& word : command)
        encoded.push_back(QFile::encodeName(word));
    // argv only points into the encoded words, so they must be complete before this loop and
    // outlive the spawn.
    std::vector<char*> argv;
    for (QByteArray& word : encoded)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray folder = QFile::encodeName(workingFolder);
    // The folder changes in the child alone; this process keeps its own.
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

} // namespace os

namespace os {

bool processHasEnded(qint64 pid) {
    // The first call after the end reaps the child; later calls get ECHILD, which therefore also
    // means ended.
    const pid_t result = waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
    return result == pid || (result == -1 && errno == ECHILD);
}

} // namespace os
