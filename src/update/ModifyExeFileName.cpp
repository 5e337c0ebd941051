/*
 * Goes through the files directly inside one folder and picks the client program by the
 * description in its version information, not by its name.
 */
#include "update/ModifyExeFileName.h"

#include "os/VersionInfo.h"
#include "runlog/RunLog.h"

#include <QDir>
#include <QFileInfo>

namespace update {

namespace {

bool isExe(const QString& name) {
    return QFileInfo(name).suffix().compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0;
}

} // namespace

void ModifyExeFileName(const QString& Folder, const QString& sAppName) {
    runlog::WriteLog(QStringLiteral(" ModifyExeFileName ") + Folder);
    const QDir folder(Folder);
    const QFileInfoList files =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        // The test for an empty sAppName is needed because every name contains the empty string,
        // and then each exe would be skipped.
        if (isExe(name) && !sAppName.isEmpty() && name.contains(sAppName))
            continue;
        const QString oldPath = folder.filePath(name);
        runlog::WriteLog(QStringLiteral(" ModifyExeFileName oldfn ") + oldPath);
        const QString description = os::readFileVersionInfo(oldPath).FileDescription;
        if (description == QStringLiteral("游戏登陆器") || !QFileInfo::exists(oldPath))
            continue;
        runlog::WriteLog(QStringLiteral(" ModifyExeFileName newfn ") + name);
        // QFile::rename does not overwrite: when Game.exe exists already, the call fails and both
        // files keep their names.
        if (isExe(name) && description == QLatin1String("game Module"))
            QFile::rename(oldPath, folder.filePath(QStringLiteral("Game.exe")));
    }
}

} // namespace update
