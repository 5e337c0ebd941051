/*
 * Finds or creates the game folder and keeps a launcher copy, the main program and a desktop
 * shortcut in step with it. ResolveGameFolder() has to run first: it sets m_gameFolder, from which
 * the other steps build their paths, and m_inside, which makes the launcher copy unnecessary.
 * Programs are recognised by the description in their version information, not by file name alone.
 * Failed copies are logged and not returned to the caller.
 */
#include "launch/GameFolder.h"

#include "launch/ClientKind.h"
#include "launch/Diagnostics.h"
#include "os/AtomicFile.h"
#include "os/DesktopShortcut.h"
#include "os/FileListing.h"
#include "os/VersionInfo.h"
#include "runlog/RunLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>
#include <system_error>

namespace launch {

using runlog::WriteLog;

const QString GameFolder::kRegistryKey = QStringLiteral("\\SOFTWARE\\ZEDodezo\\ExePath");
// Compared exactly with the FileDescription of the copy in the game folder. If a launcher carried
// another description, its copy would be replaced on every call.
const QString GameFolder::kLauncherDescription = QStringLiteral("游戏登陆器");
const QString GameFolder::kMainProgramDescription = QStringLiteral("game Module");

namespace {

bool sameFile(const QString& a, const QString& b) {
    std::error_code error;
    // Compares the files themselves, not the spelling of the paths. With the error argument it
    // returns false instead of throwing, for instance when the target does not exist yet, so a
    // first copy goes ahead.
    return std::filesystem::equivalent(std::filesystem::path(a.toStdU16String()),
                                       std::filesystem::path(b.toStdU16String()), error);
}

// Replaces the target, never with itself (the launcher may run from the very
// copy it keeps, under another path); a failed copy leaves the old file. A
// failure shows only later.
void copyOver(const QString& source, const QString& target) {
    if (sameFile(source, target))
        return;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcLaunch) << "cannot copy" << source << "to" << target << in.errorString();
        return;
    }
    os::AtomicFile out(target);
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        // An empty chunk before the end means a read error. Returning without commit() keeps a
        // half-read file from replacing the target.
        if (chunk.isEmpty()) {
            qCWarning(lcLaunch) << "copy of" << source << "broke off:" << in.errorString();
            return;
        }
        if (!out.append(chunk))
            break;
    }
    if (const base::Status copied = out.commit(); !copied) {
        qCWarning(lcLaunch) << "cannot copy" << source << "to" << target << copied.error();
        return;
    }
    // Done after the commit, because only then does the new file stand under the target's name.
    QFile::setPermissions(target, in.permissions());
}

bool sameContent(const QString& first, const QString& second) {
    QFile a(first);
    QFile b(second);
    // A file that cannot be opened counts as different, which makes the caller refresh it. Unequal
    // sizes settle the answer without reading anything.
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    constexpr qint64 kBlock = 1024 * 1024;
    while (!a.atEnd())
        if (a.read(kBlock) != b.read(kBlock))
            return false;
    return true;
}

} // namespace

// Callers append file names directly to the result, so the separator must be there. An empty
// folder would come back as a bare separator, the root, so test for emptiness before calling.
QString withTrailingSeparator(const QString& folder) {
    QString path = QDir::toNativeSeparators(folder);
    if (!path.endsWith(QDir::separator()))
        path += QDir::separator();
    return path;
}

GameFolder::GameFolder(Inputs inputs, os::RegistryRecord& registry)
    : m_inputs(std::move(inputs)), m_registry(registry) {}

QString GameFolder::launcherFolder() const {
    return withTrailingSeparator(QFileInfo(m_inputs.launcherPath).absolutePath());
}

bool GameFolder::IsGameClientFolder(const QString& folder) const {
    const ClientKind kind = clientKindFor(m_inputs.gameType);
    const QDir dir(folder);
    // Every mark must exist and be of the right type; a plain file named like a folder mark does
    // not count.
    for (const QString& mark : folderMarks(kind))
        if (!QFileInfo(dir.filePath(mark)).isDir())
            return false;
    for (const QString& mark : fileMarks(kind))
        if (!QFileInfo(dir.filePath(mark)).isFile())
            return false;
    return true;
}

QString GameFolder::ReadRegistryPath(const QString& key, const QString& valueName) {
    // A missing value and one of blanks alone both come back as an empty string, which
    // ResolveGameFolder() takes as not recorded.
    const QString value = m_registry.read(key, valueName).value_or(QString()).trimmed();
    WriteLog(QStringLiteral("读取注册表路径 %1 %2 (%3)").arg(key, valueName, value));
    return value;
}

void GameFolder::WriteRegistryPath(const QString& key, const QString& valueName,
                                   const QString& value) {
    WriteLog(QStringLiteral("写入注册表路径 %1 %2 (%3)").arg(key, valueName, value));
    m_registry.write(key, valueName, value);
}

// Tries the launcher's own folder, then the registry, then the earlier record, and finally creates
// a folder beside the launcher. The first one that fits wins.
void GameFolder::ResolveGameFolder() {
    const QString folder = launcherFolder();
    const QString fileName = QFileInfo(m_inputs.launcherPath).fileName();
    if (IsGameClientFolder(folder)) {
        m_gameFolder = folder;
        // The registry is left untouched here, so a folder recorded earlier stays on record.
        m_inside = true;
        WriteLog(QStringLiteral("当前路径是游戏客户端 当前文件名(%1) 当前路径(%2)")
                     .arg(fileName, folder));
        return;
    }
    WriteLog(
        QStringLiteral("当前路径不是游戏客户端 当前文件名(%1) 当前路径(%2)").arg(fileName, folder));
    // Each channel has its own value and folder: channel 7 would use Path7 and GameClient7.
    const QString valueName = QStringLiteral("Path%1").arg(m_inputs.channel);
    m_gameFolder = ReadRegistryPath(kRegistryKey, valueName);
    bool fromEarlierRecord = false;
    // The earlier record is asked only when the current one is empty, not when it names a folder
    // that has gone.
    if (m_gameFolder.isEmpty()) {
        m_gameFolder =
            m_registry.readEarlier(kRegistryKey, valueName).value_or(QString()).trimmed();
        fromEarlierRecord = !m_gameFolder.isEmpty();
        if (fromEarlierRecord)
            WriteLog(QStringLiteral("读取旧注册表路径 %1 %2 (%3)")
                         .arg(kRegistryKey, valueName, m_gameFolder));
    }
    // Existence is enough here; the client's marks are not required, so a folder still waiting for
    // its game files is accepted.
    if (!m_gameFolder.isEmpty() && QFileInfo(m_gameFolder).isDir()) {
        // An installer or a player may have written it without its separator.
        m_gameFolder = withTrailingSeparator(m_gameFolder);
        // Carries the earlier value over to the current key, where the next run finds it first.
        if (fromEarlierRecord)
            WriteRegistryPath(kRegistryKey, valueName, m_gameFolder);
        return;
    }
    WriteLog(QStringLiteral("目录不存在 ") + m_gameFolder);
    m_gameFolder =
        withTrailingSeparator(folder + QStringLiteral("GameClient%1").arg(m_inputs.channel));
    QDir().mkpath(m_gameFolder);
    WriteLog(QStringLiteral("创建目录 ") + m_gameFolder);
    // Replaces an empty or outdated record, so the next run returns to this folder.
    WriteRegistryPath(kRegistryKey, valueName, m_gameFolder);
}

void GameFolder::CopyLauncherIntoGameFolder() {
    if (m_inside)
        return;
    // Plain joining works because m_gameFolder ends with a separator.
    const QString copy = m_gameFolder + m_inputs.appName + QStringLiteral(".exe");
    const QString ownVersion = os::readFileVersionInfo(m_inputs.launcherPath).FileVersion;
    WriteLog(QStringLiteral("当前登陆器版本信息 ") + ownVersion);
    if (!QFileInfo::exists(copy)) {
        WriteLog(QStringLiteral("复制登陆器文件"));
        copyOver(m_inputs.launcherPath, copy);
        return;
    }
    const os::FileVersionInfo theirs = os::readFileVersionInfo(copy);
    const int comparison = CompareVersion(ownVersion, theirs.FileVersion);
    WriteLog(QStringLiteral("登陆器文件信息 %1 %2 %3")
                 .arg(theirs.FileDescription, theirs.FileVersion)
                 .arg(comparison));
    // Packed builds share one file version: a self-update leaves the number
    // as it was, so an equal version with other bytes is refreshed too.
    const bool otherBuild = comparison == 0 && !sameContent(m_inputs.launcherPath, copy);
    // An older or incomparable version alone (-1 or -2) does not trigger a copy, so a newer
    // launcher already in the folder is not downgraded.
    if (theirs.FileDescription != kLauncherDescription || comparison == 1 || otherBuild) {
        WriteLog(QStringLiteral("更新登陆器文件"));
        copyOver(m_inputs.launcherPath, copy);
    } else {
        WriteLog(QStringLiteral("无需更新登陆器文件"));
    }
}

// Makes sure the expected program name holds the real main program. A missing file, or one with
// another description, is replaced by the first .exe in the folder that has the right description;
// without such a file nothing changes.
void GameFolder::RestoreGameMainProgram() {
    const QString mainProgram = m_gameFolder + mainProgramName(clientKindFor(m_inputs.gameType));
    if (QFileInfo::exists(mainProgram) &&
        os::readFileVersionInfo(mainProgram).FileDescription == kMainProgramDescription)
        return;
    const QStringList candidates = os::ListFiles(m_gameFolder + QStringLiteral("*.exe"));
    for (int i = 0; i < candidates.size(); ++i) {
        const QString& path = candidates[i];
        const os::FileVersionInfo info = os::readFileVersionInfo(path);
        // Logged in lower case; the file itself is read and copied by its real name.
        WriteLog(QStringLiteral("%1  %2  %3  %4")
                     .arg(i)
                     .arg(info.FileDescription, info.FileVersion, path.toLower()));
        // The file at mainProgram cannot match here after failing the same test above, so the
        // source is another file.
        if (info.FileDescription == kMainProgramDescription) {
            copyOver(path, mainProgram);
            WriteLog(QStringLiteral("备份游戏主程序  %1 复制到 %2").arg(path, mainProgram));
            return;
        }
    }
}

void GameFolder::CreateGameShortcut(bool createShortCut, const QString& launcherHome) {
    WriteLog(QStringLiteral("uHomePath (%1)").arg(launcherHome));
    WriteLog(QStringLiteral("创建快捷方式  ExeName(%1) Title(%2)")
                 .arg(m_gameFolder + m_inputs.appName, m_inputs.appName));
    // The log lines above are written even when no shortcut is wanted. The target is the path that
    // CopyLauncherIntoGameFolder() fills.
    if (createShortCut)
        os::createDesktopShortcut(m_gameFolder + m_inputs.appName + QStringLiteral(".exe"),
                                  m_inputs.appName, m_inputs.desktopFolder);
}

// Returns 1 if a is newer, -1 if it is older, 0 if equal and -2 if the numbers of parts differ, as
// for 1.2 and 1.2.0. Parts compare as numbers: 1.2.10 against 1.2.9 gives 1, where a text
// comparison would put 9 above 10.
int GameFolder::CompareVersion(const QString& a, const QString& b) {
    static const QRegularExpression separators(QStringLiteral("[. ]"));
    const QStringList left = a.split(separators);
    const QStringList right = b.split(separators);
    if (left.size() != right.size())
        return -2;
    for (qsizetype i = 0; i < left.size(); ++i) {
        bool okLeft = false, okRight = false;
        const qint64 l = left[i].toLongLong(&okLeft);
        const qint64 r = right[i].toLongLong(&okRight);
        // A part that is not a number counts as -1, below every ordinary part. Two empty versions
        // each split into one empty part and compare equal, which leaves the decision in
        // CopyLauncherIntoGameFolder() to the description and the file content.
        const qint64 x = okLeft ? l : -1, y = okRight ? r : -1;
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

} // namespace launch
