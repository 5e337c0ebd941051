/*
 * Compares the running launcher with the build the server configuration names, fetches the new one
 * when they differ and leaves the exchange to a script. UpdateMySelf refuses unusable settings
 * before any transfer, then takes one update tool through check, preparation, download and SHA-256
 * check. installFetched unpacks, picks the launcher out of the files, checks it and has the script
 * written. A false result may come with an error shown to the player, with a log line only, or
 * with neither.
 */
#include "update/SelfUpdate.h"

#include "crypto/MD5.h"
#include "crypto/Sha256.h"
#include "os/SafeName.h"
#include "runlog/RunLog.h"
#include "update/WriteSwapScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

namespace update {

namespace {

using runlog::WriteLog;

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseSensitive;
#endif

// Names are appended to folders by plain concatenation, so the separator must be there. On Windows
// "C:/Game" becomes "C:\Game\", while a root such as "C:/" gets no second one.
QString nativeWithSeparator(const QString& folder) {
    const QString native = QDir::toNativeSeparators(folder);
    return native.endsWith(QDir::separator()) ? native : native + QDir::separator();
}

// The configured name of the launcher file: a safe name in the launcher's
// folder, never a path.
bool isPlainFileName(const QString& name) {
    const auto parts = os::safeRelativeParts(name);
    return parts && parts->size() == 1 && parts->first() == name;
}

bool isDigest(const QString& text) {
    static const QRegularExpression hex32(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return hex32.match(text).hasMatch();
}

} // namespace

SelfUpdate::SelfUpdate(ProgressListener& progress, Environment environment)
    : m_progress(progress), m_env(std::move(environment)) {}

// The reason goes to the log only; the player sees one fixed line. It stops nothing: the caller
// still has to return false.
void SelfUpdate::fail(const QString& reason) {
    WriteLog(QStringLiteral("UpdateMySelf 失败: ") + reason);
    m_progress.Print(QStringLiteral("登陆器更新失败"), runlog::MessageKind::Error);
}

bool SelfUpdate::UpdateMySelf(const catalogue::ServerConfiguration& serverInfo) {
    if (serverInfo.LoginVerURL.isEmpty())
        return false;
    // Without a digest nothing could tell the new launcher from the old one,
    // and every start would fetch it again.
    if (serverInfo.LoginVerMD5.isEmpty()) {
        WriteLog(QStringLiteral("UpdateMySelf: 未配置 LoginVerMD5，不更新登陆器"));
        return false;
    }
    m_progress.Print(QStringLiteral("检查登陆器版本..."), runlog::MessageKind::Normal);

    const QString home = nativeWithSeparator(QFileInfo(m_env.runningFile).absolutePath());
    SwapScriptInputs names;
    names.runningFile = m_env.runningFile;
    names.newLauncher = home + serverInfo.LoginVerFile;
    // Names the native script form could not quote are refused before the download. Process id 0
    // will do here, since unquotableName looks only at names and paths.
    if (!isPlainFileName(serverInfo.LoginVerFile) ||
        !unquotableName(names, {m_env.tempFolder, 0, m_env.giveUpLog}, kNativeScriptForm)
             .isEmpty()) {
        fail(QStringLiteral("登陆器文件名不可用: ") + serverInfo.LoginVerFile);
        return false;
    }
    if (!isDigest(serverInfo.LoginVerMD5)) {
        fail(QStringLiteral("LoginVerMD5 不是 32 位十六进制数: ") + serverInfo.LoginVerMD5);
        return false;
    }
    if (serverInfo.DigestsRequired() && !crypto::isSha256Hex(serverInfo.LoginVerSHA256)) {
        fail(QStringLiteral("签名的更新没有给出新登陆器的 LoginVerSHA256"));
        return false;
    }

    catalogue::UpdateItem item(nullptr);
    item.Url = serverInfo.LoginVerURL;
    item.Zip = serverInfo.LoginVerZip;
    item.DownKind = serverInfo.LoginVerKind;
    item.Path = QStringLiteral("\\");
    item.FileName = serverInfo.LoginVerFile;
    item.Code = serverInfo.LoginVerMD5;
    item.Size = serverInfo.LoginVerSize;

    auto created = UpdateTool::CreateTool(item, m_env.services);
    if (!created || !*created) {
        WriteLog(QStringLiteral("UpdateMySelf: 无法建立更新工具 ") +
                 (created ? QStringLiteral("(下载方式 %1)").arg(static_cast<int>(item.DownKind))
                          : created.error()));
        return false;
    }
    UpdateTool& tool = **created;
    tool.setHomePath(home);
    if (serverInfo.DigestsRequired())
        tool.requireSha256(serverInfo.LoginVerSHA256);
    // The tool reports the total before the position; the listener takes the position first.
    tool.OnProgress = [this](const catalogue::UpdateItem*, qint64 total, qint64 position) {
        m_progress.fileProgressed(position, total);
    };
    tool.OnPrint = [this](const catalogue::UpdateItem*, const QString& text) {
        m_progress.Print(text, runlog::MessageKind::Normal);
    };
    // The running file itself is hashed, so a launcher running under another name than
    // LoginVerFile is compared too. When it cannot be read, need becomes false and nothing is
    // fetched. Case is ignored because isDigest admits both.
    tool.OnCheckNeedUpdateEvent = [this](const catalogue::UpdateItem* updateItem, bool& need) {
        const auto digest = crypto::MD5FileHex(m_env.runningFile);
        if (!digest)
            WriteLog(QStringLiteral("UpdateMySelf: 无法读取登陆器 ") + digest.error());
        need = digest && digest->compare(updateItem->Code, Qt::CaseInsensitive) != 0;
    };
    const auto need = tool.CheckNeedUpdate();
    if (!need || !*need)
        return false;

    m_progress.Print(QStringLiteral("开始下载登陆器..."), runlog::MessageKind::Normal);
    tool.Prepare();
    const auto fetched = tool.DoDownload();
    if (!fetched || !*fetched) {
        WriteLog(QStringLiteral("UpdateMySelf: 下载失败 ") +
                 (fetched ? tool.TransferFailure() : fetched.error()));
        return false;
    }
    // Comes before installFetched, so a download that fails this check is not unpacked.
    if (const base::Status vouched = tool.checkRequiredSha256(); !vouched) {
        fail(QStringLiteral("新登陆器未通过签名校验: ") + vouched.error());
        return false;
    }
    return installFetched(tool, item);
}

bool SelfUpdate::installFetched(UpdateTool& tool, const catalogue::UpdateItem& item) {
    QStringList sources;
    const base::Status extracted = tool.ExtractFiles(sources);
    // An unpacking folder of its own is removed here unless the script takes it over.
    const QString extractFolder = tool.ExtractPath();
    // Only an archive's own folder may be deleted recursively; with the temporary folder,
    // everything else in it would go too. Both paths pass through nativeWithSeparator, so a
    // missing last separator does not make them look different.
    const bool ownFolder =
        item.Zip && !extractFolder.isEmpty() &&
        nativeWithSeparator(extractFolder) != nativeWithSeparator(m_env.tempFolder);
    // Set up before extracted is tested, so that a half-unpacked folder is removed as well.
    auto removeFolder = qScopeGuard([&] {
        if (ownFolder)
            QDir(extractFolder).removeRecursively();
    });
    if (!extracted) {
        fail(extracted.error());
        return false;
    }

    const QString home = tool.HomePath();
    QStringList destinations;
    QString newLauncher;
    for (const QString& source : std::as_const(sources)) {
        // The cut goes by length alone and counts on sources starting with ExtractPath, last
        // separator included: "/tmp/x/data/a.txt" under "/tmp/x/" gives "data/a.txt".
        const QString relative = item.Zip ? source.mid(extractFolder.size()) : item.FileName;
        destinations << home + relative;
        // Only a file at the top of the archive can match: "bin/launcher.exe" is not
        // "launcher.exe".
        if (relative.compare(item.FileName, kFileNameCase) == 0)
            newLauncher = source;
    }
    if (newLauncher.isEmpty()) {
        fail(QStringLiteral("压缩包中没有 ") + item.FileName);
        return false;
    }
    if (const base::Status matched = tool.checkCode(newLauncher); !matched) {
        fail(matched.error());
        return false;
    }

    // The download was written owner-only; the player's launcher keeps the
    // mode its file had.
    if (!QFile::setPermissions(newLauncher, QFile::permissions(m_env.runningFile)))
        WriteLog(QStringLiteral("UpdateMySelf: 无法设置 %1 的权限").arg(newLauncher));
    // Members are set by position, in the order SwapScriptInputs declares them. A non-empty
    // item.Code as newBuild selects a self-update instead of a relocation.
    const SwapScriptInputs inputs{m_env.runningFile,
                                  home + QFileInfo(m_env.runningFile).fileName(),
                                  home + item.FileName,
                                  destinations,
                                  sources,
                                  extractFolder,
                                  item.Code};
    const auto script =
        WriteSwapScript(inputs, {m_env.tempFolder, m_env.processId, m_env.giveUpLog}, home);
    if (!script) {
        fail(script.error());
        return false;
    }
    WriteLog(QStringLiteral("UpdateMySelf: 替换脚本 ") + *script);
    // From here the script needs the unpacked files; the failure returns above still let the guard
    // remove them.
    removeFolder.dismiss();
    // The script moves the downloaded file itself; an archive is no longer needed.
    tool.setDeleteTempFile(item.Zip);
    m_progress.Print(QStringLiteral("登陆器更新完成，请重新打开登陆器"),
                     runlog::MessageKind::Normal);
    return true;
}

} // namespace update
