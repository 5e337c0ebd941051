#pragma once

#include "catalogue/ServerConfiguration.h"
#include "update/ProgressListener.h"
#include "update/UpdateTool.h"

#include <QString>

namespace update {

// Replaces the running launcher with the one the server configuration names:
// fetched with an update tool, installed only when its MD5 is the configured
// digest, swapped in by a script once this launcher has ended.
class SelfUpdate {
public:
    struct Environment {
        QString runningFile;  // the running executable
        QString tempFolder;   // where the swap script goes
        QString giveUpLog;    // where a swap script that gives up writes its line
        qint64 processId = 0; // this launcher's process, which the script waits for
        UpdateServices services;
    };

    SelfUpdate(ProgressListener& progress, Environment environment);

    // True when a new launcher was fetched and checked and the swap script
    // started: the caller ends the launcher at once. False in every other
    // case, with nothing replaced and no temporary file left behind.
    bool UpdateMySelf(const catalogue::ServerConfiguration& serverInfo);

private:
    // What follows the download: check, swap script. False when the new
    // launcher may not be installed.
    bool installFetched(UpdateTool& tool, const catalogue::UpdateItem& item);
    void fail(const QString& reason);

    ProgressListener& m_progress;
    Environment m_env;
};

} // namespace update
