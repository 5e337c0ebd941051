#pragma once

#include "update/ProgressListener.h"
#include "update/UpdateTool.h"

#include <functional>

namespace update {

// Runs the update tool of every enabled item of one category, in list order,
// and reports to the progress listener. A failing item never stops the run.
class UpdateItemRunner {
public:
    UpdateItemRunner(const catalogue::ServerConfiguration& serverInfo, UpdateServices services);

    void setHomePath(const QString& path) { m_homePath = path; }

    // The names of the items that were not brought up to date. Fails only
    // when the run itself cannot go on (a tool cannot be made); the remaining
    // items are then not run.
    base::Result<QStringList> DownloadBy(catalogue::UpdateCategory downType);

    // Asked before each item; true ends the run there (the launcher closes).
    std::function<bool()> stopRequested;
    // Null: the run reports to no one.
    void setProgressListener(ProgressListener* listener) {
        m_progress = listener ? listener : &ProgressListener::nobody();
    }

private:
    void wire(UpdateTool& tool, ProgressListener& progress);

    const catalogue::ServerConfiguration& m_serverInfo;
    UpdateServices m_services;
    ProgressListener* m_progress = &ProgressListener::nobody();
    QString m_homePath;
};

} // namespace update
