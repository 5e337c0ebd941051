#pragma once

#include "update/UpdateTool.h"

#include <functional>

namespace update {

// Runs the update tool of every enabled item of one category, in list order,
// and relays the tools' events. A failing item never stops the run.
class TUpdateManager {
public:
    TUpdateManager(catalogue::TServerInfo& AServerInfo, UpdateServices services);

    const QString& HomePath() const { return FHomePath; }
    void setHomePath(const QString& path) { FHomePath = path; }

    // The names of the items that were not brought up to date. Fails only
    // when the run itself cannot go on (a tool cannot be made); the remaining
    // items are then not run.
    base::Result<QStringList> DownloadBy(catalogue::TutDownType ADownType);

    // Asked before each item; true ends the run there (the launcher closes).
    std::function<bool()> stopRequested;
    std::function<void()> OnFileBegin;
    std::function<void()> OnFileEnd;
    TProgressEvent OnProgress;
    TPrintEvent OnPrint;
    TUpdateItemEvent OnBeginUpdateItem;
    TUpdateItemEvent OnEndUpdateItem;

private:
    void wire(TUpdateTool& tool);

    catalogue::TServerInfo& FServerInfo;
    UpdateServices m_services;
    TUpdateTool* FActiveItem = nullptr;
    QString FHomePath;
};

} // namespace update
