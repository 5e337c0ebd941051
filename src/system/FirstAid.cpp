/*
 * Unpacks and launches the first-aid tool carried in the launcher's appended data. Put360File
 * copies the 32-bit or 64-bit archive beside the executable, and FindAndStart360 searches the
 * matching unpack folder for the program. Nothing here extracts the archive, so that has to happen
 * between the two calls. Both take their names from FirstAidNames::For and must be given the same
 * bo64.
 */
#include "system/FirstAid.h"

#include "config/AppendedConfig.h"
#include "os/AtomicFile.h"
#include "os/ProcessStart.h"
#include "os/SharedReadFile.h"
#include "runlog/Prompt.h"
#include "runlog/RunLog.h"

#include <QDir>
#include <QFileInfo>

namespace sys {

FirstAidNames FirstAidNames::For(bool bo64) {
    const QString bits = bo64 ? QStringLiteral("64") : QStringLiteral("32");
    return {QStringLiteral("mod_360version_") + bits + QStringLiteral(".txt"),
            QStringLiteral("360compkill_") + bits + QStringLiteral(".zip"),
            QStringLiteral("360compkill_") + bits};
}

// Both references are kept, so the launcher and the prompt sink must outlive this object.
FirstAid::FirstAid(config::AppendedConfig& launcher, runlog::IPromptSink& prompts)
    : m_launcher(launcher), m_prompts(prompts) {}

QString FirstAid::launcherFolder() const {
    return QFileInfo(m_launcher.executablePath()).absolutePath() + QDir::separator();
}

base::Result<bool> FirstAid::Put360File(bool bo64) {
    using R = base::Result<bool>;
    const auto layout = m_launcher.ReadLayout();
    if (!layout)
        return R::failure(layout.error());
    const qint32 size = bo64 ? layout->trailer.Archive64Size : layout->trailer.Archive32Size;
    // A size of zero or less means no package is carried, which is an answer of false and not a
    // failure.
    if (size <= 0)
        return false;
    os::SharedReadFile file;
    if (!file.open(m_launcher.executablePath()))
        return R::failure(file.errorString());
    const auto bytes = file.readAt(bo64 ? layout->archive64Offset : layout->archive32Offset, size);
    if (!bytes)
        return R::failure(
            QStringLiteral("cannot read the first-aid package from %1").arg(file.path()));
    const base::Status written =
        os::AtomicFile::write(launcherFolder() + FirstAidNames::For(bo64).package, *bytes);
    if (!written)
        return R::failure(written.error());
    return true;
}

bool FirstAid::FindAndStart360(bool bo64) {
    return startIn(launcherFolder() + FirstAidNames::For(bo64).unpackFolder);
}

// Subfolders are searched by recursion, and a success in one is carried in started. A matching
// program ends the scan of its own folder; the name is compared without regard to case.
bool FirstAid::startIn(const QString& folder) {
    bool started = false;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // Links to folders are not followed, so a link pointing back up the tree cannot cause
        // endless recursion.
        if (entry.isDir() && !entry.isSymLink()) {
            // The recursive call stands first because || would skip it once started is true.
            started = startIn(entry.filePath()) || started;
            continue;
        }
        if (entry.fileName().compare(kFirstAidProgram, Qt::CaseInsensitive) != 0)
            continue;
        const QString program = QDir::toNativeSeparators(entry.absoluteFilePath());
        const int error = os::startProcess(
            program, QStringList{QStringLiteral("/autoapp"), QStringLiteral("/strict")},
            entry.absolutePath());
        runlog::WriteLog(QStringLiteral(" FindAndStart360 ") + program + QStringLiteral(" ") +
                         QString::number(error));
        if (error != 0)
            m_prompts.MessageBox(QStringLiteral("急救箱拉起失败 ") + QString::number(error),
                                 QStringLiteral("提示"), runlog::PromptIcon::Error);
        return error == 0 || started;
    }
    return started;
}

} // namespace sys
