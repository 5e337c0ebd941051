/*
 * Runs a script with /bin/sh in its own session and returns without waiting for it, with 0 or an
 * errno value.
 */
#include "os/ScriptStart.h"

#include <QFile>
#include <fcntl.h>
#include <spawn.h>

extern char** environ;

namespace os {

int startScript(const QString& scriptPath, const QString& workingFolder) {
    QByteArray shell("/bin/sh");
    QByteArray script = QFile::encodeName(scriptPath);
    // The script is an argument to the shell, so it needs no execute permission.
    char* argv[] = {shell.data(), script.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray folder = QFile::encodeName(workingFolder);
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    // Nothing ties it to our terminal or pipes, which may close when we end.
    for (const int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // In a new session the script has no controlling terminal, so closing ours sends it no hangup.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    // Success means the shell was started, not that the script succeeded.
    const int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

} // namespace os
