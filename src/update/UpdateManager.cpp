/*
 * Runs the tools of one item category in list order and passes their events on to the handlers
 * that are set. DownloadBy() filters the items, makes and wires a tool, and points FActiveItem at
 * it during the download, because the begin and end events read the size through it. Names of
 * failed downloads are collected and returned.
 */
#include "update/UpdateManager.h"

#include "runlog/RunLog.h"

namespace update {

TUpdateManager::TUpdateManager(catalogue::TServerInfo& AServerInfo, UpdateServices services)
    : FServerInfo(AServerInfo), m_services(std::move(services)) {}

void TUpdateManager::wire(TUpdateTool& tool) {
    tool.setHomePath(withSeparator(FHomePath));
    tool.setResourcePath(withSeparator(FServerInfo.ResFolder()));
    // The handler is tested when the event fires, so it may be set after wiring. FActiveItem is
    // not tested, so the event has to come from within Download().
    tool.OnBegin = [this](const TUpdateItem* item) {
        if (OnBeginUpdateItem)
            OnBeginUpdateItem(item, FActiveItem->Size());
    };
    tool.OnEnd = [this](const TUpdateItem* item) {
        if (OnEndUpdateItem)
            OnEndUpdateItem(item, FActiveItem->Size());
    };
    tool.OnProgress = [this](const TUpdateItem* item, qint64 total, qint64 position) {
        if (OnProgress)
            OnProgress(item, total, position);
    };
    tool.OnPrint = [this](const TUpdateItem* item, const QString& text) {
        if (OnPrint)
            OnPrint(item, text);
    };
}

base::Result<QStringList> TUpdateManager::DownloadBy(catalogue::TutDownType ADownType) {
    using R = base::Result<QStringList>;
    QStringList failed;
    const catalogue::TUpdateItems& items = FServerInfo.UpdateItems();
    for (int index = 0; index < items.Count(); ++index) {
        TUpdateItem* item = items.Items(index);
        if (!item->Enable() || item->DownType != ADownType)
            continue;
        // Asked after the filter, so skipped items cause no call. A stop still returns the names
        // that failed so far.
        if (stopRequested && stopRequested())
            break;
        if (OnFileBegin)
            OnFileBegin();
        auto created = TUpdateTool::CreateTool(*item, m_services);
        if (!created)
            return R::failure(created.error());
        if (std::unique_ptr<TUpdateTool> tool = std::move(created.value())) {
            wire(*tool);
            if (FServerInfo.DigestsRequired())
                tool->requireSha256(item->SHA256);
            FActiveItem = tool.get();
            const base::Status done = tool->Download();
            if (!done) {
                runlog::WriteLog(
                    QStringLiteral("更新未完成 %1: %2").arg(item->FileName, done.error()));
                failed.append(item->FileName);
            }
            // Cleared before the tool is destroyed at the end of this block.
            FActiveItem = nullptr;
        }
        if (OnFileEnd)
            OnFileEnd();
    }
    return failed;
}

} // namespace update
