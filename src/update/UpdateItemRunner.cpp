/*
 * Runs the tools for one category of update items one after another and turns their callbacks into
 * calls on the progress listener. DownloadBy() makes a tool for an item, wires it and lets it
 * download; a failed download is logged and its name kept for the result. The home folder has to
 * be set before the run, since wire() copies it into the tools.
 */
#include "update/UpdateItemRunner.h"

#include "runlog/RunLog.h"

namespace update {

UpdateItemRunner::UpdateItemRunner(const catalogue::ServerConfiguration& serverInfo,
                                   UpdateServices services)
    : m_serverInfo(serverInfo), m_services(std::move(services)) {}

void UpdateItemRunner::wire(UpdateTool& tool, ProgressListener& progress) {
    tool.setHomePath(withSeparator(m_homePath));
    tool.setResourcePath(withSeparator(m_serverInfo.ResFolder()));
    // The tool reports total before position; the listener takes them the other way round.
    tool.OnProgress = [&progress](const UpdateItem*, qint64 total, qint64 position) {
        progress.fileProgressed(position, total);
    };
    tool.OnPrint = [&progress](const UpdateItem*, const QString& text) {
        // The tools' lines carry no kind; a failure must not read as progress.
        const bool failure = text.startsWith(QStringLiteral("更新失败"));
        progress.Print(text, failure ? runlog::MessageKind::Error : runlog::MessageKind::Normal);
    };
}

base::Result<QStringList> UpdateItemRunner::DownloadBy(catalogue::UpdateCategory downType) {
    using R = base::Result<QStringList>;
    ProgressListener& progress = *m_progress;
    // Counted as they run, so the steps end full when all have.
    const QList<const UpdateItem*> items = m_serverInfo.enabledItems(downType);
    const qint64 count = items.size();
    int done = 0;
    progress.stepsChanged(done, count);
    QStringList failed;
    for (const UpdateItem* item : items) {
        // A stop is not a failure: after 2 of 5 items the steps stay at 2 of 5, and finished()
        // reports success if both succeeded.
        if (stopRequested && stopRequested())
            break;
        progress.fileStarted(item->FileName);
        auto created = UpdateTool::CreateTool(*item, m_services);
        if (!created) {
            progress.finished(base::Status::failure(created.error()));
            return R::failure(created.error());
        }
        // Null for an unknown download kind: the item still counts as a step and is not listed as
        // failed.
        if (std::unique_ptr<UpdateTool> tool = std::move(created.value())) {
            wire(*tool, progress);
            if (m_serverInfo.DigestsRequired())
                tool->requireSha256(item->SHA256);
            const base::Status downloaded = tool->Download();
            if (!downloaded) {
                runlog::WriteLog(
                    QStringLiteral("更新未完成 %1: %2").arg(item->FileName, downloaded.error()));
                failed.append(item->FileName);
            }
        }
        progress.fileFinished();
        progress.stepsChanged(++done, count);
    }
    progress.finished(failed.isEmpty() ? base::success()
                                       : base::Status::failure(failed.join(QStringLiteral("、"))));
    return failed;
}

} // namespace update
