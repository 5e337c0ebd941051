#include "update/ModifyExeFileName.h"

#include "os/AnsiCodec.h"
#include "os/VersionInfo.h"
#include "runlog/RunLog.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace update {

namespace {

bool isExe(const QString& name) {
    return QFileInfo(name).suffix().compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0;
}

// The name the archive meant when it stored UTF-8 without saying so; the
// name itself when its ANSI bytes are not UTF-8 (it was read correctly).
QString restoredName(const QString& name) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(os::toAnsi(name));
    return utf8.hasError() || decoded.isEmpty() ? name : decoded;
}

} // namespace

void ModifyExeFileName(const QString& Folder, const QString& sAppName) {
    runlog::WriteLog(QStringLiteral(" ModifyExeFileName ") + Folder);
    const QDir folder(Folder);
    const QFileInfoList files =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        if (isExe(name) && !sAppName.isEmpty() && name.contains(sAppName))
            continue;
        const QString oldPath = folder.filePath(name);
        runlog::WriteLog(QStringLiteral(" ModifyExeFileName oldfn ") + oldPath);
        const QString description = os::readFileVersionInfo(oldPath).FileDescription;
        if (description == QStringLiteral("游戏登陆器") || !QFileInfo::exists(oldPath))
            continue;
        const QString newName = restoredName(name);
        const QString newPath = folder.filePath(newName);
        if (newName != name)
            QFile::rename(oldPath, newPath);
        runlog::WriteLog(QStringLiteral(" ModifyExeFileName newfn ") + newName);
        if (isExe(newName) && description == QLatin1String("game Module"))
            QFile::rename(newPath, folder.filePath(QStringLiteral("Game.exe")));
    }
}

} // namespace update
