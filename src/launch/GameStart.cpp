#include "launch/GameStart.h"

#include "launch/ClientKind.h"
#include "os/AnsiCodec.h"
#include "os/OwnerOnlyFile.h"
#include "os/ProcessStart.h"
#include "runlog/RunLog.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>

namespace launch {

using runlog::WriteLog;

GameStart::GameStart(Dependencies dependencies, SignInStarter startSignIn,
                     std::function<int()> runningClients, std::function<void()> endLauncher)
    : m_deps(dependencies), m_startSignIn(std::move(startSignIn)),
      m_runningClients(std::move(runningClients)), m_endLauncher(std::move(endLauncher)) {}

void GameStart::setGame(const QString& gameFolder, const QString& gameType) {
    m_gameFolder = gameFolder;
    m_gameType = gameType;
}

void GameStart::refuse(const QString& text) {
    m_deps.prompts.MessageBox(text, QStringLiteral("提示"), runlog::PromptIcon::Error);
}

void GameStart::StartGame() {
    // A second press while the sign-in waits for its reply or the game is being started.
    if (m_phase != Phase::Idle) {
        WriteLog(QStringLiteral("游戏启动进行中，忽略再次启动"));
        return;
    }
    if (m_deps.signIn.UserId.isEmpty() && !signInFromInputs())
        return;
    continueAfterSignIn();
}

bool GameStart::signInFromInputs() {
    const QString account = m_inputs ? m_inputs->accountText() : QString();
    const QString password = m_inputs ? m_inputs->passwordText() : QString();
    m_deps.localSettings.SavedAccount = account;
    m_deps.signIn.Password = password;
    if (account.isEmpty()) {
        refuse(QStringLiteral("用户名不能为空！"));
        return false;
    }
    if (password.isEmpty()) {
        refuse(QStringLiteral("密码不能为空！"));
        return false;
    }
    const QScopedValueRollback phase(m_phase, Phase::SigningIn);
    return m_startSignIn(account, password) == platform::SignInOutcome::ReadyToPlay;
}

void GameStart::continueAfterSignIn() {
    // A verified reply without a user id signed nobody in: like a start under
    // way, it is not carried on.
    if (m_phase == Phase::Starting || m_deps.signIn.UserId.isEmpty()) {
        WriteLog(QStringLiteral("游戏启动进行中，忽略再次启动"));
        return;
    }
    launchGame();
}

void GameStart::launchGame() {
    platform::SignInState& signIn = m_deps.signIn;
    const QScopedValueRollback phase(m_phase, Phase::Starting);
    if (m_deps.localSettings.SelectedServerId == 0) {
        refuse(QStringLiteral("请先选择游戏区！"));
        return;
    }
    const QString mainProgram = mainProgramName(clientKindFor(m_gameType));
    WriteLog(QStringLiteral("开始启动游戏 "));
    if (!QFileInfo::exists(m_gameFolder + mainProgram)) {
        if (m_clientDownloading && m_clientDownloading()) {
            m_deps.printer.Print(QStringLiteral("游戏客户端正在下载，下载完成后即可开始游戏"),
                                 runlog::MessageKind::Normal);
            return;
        }
        m_deps.printer.Print(QStringLiteral("客户端文件“%1”不存在，无法启动游戏").arg(mainProgram),
                             runlog::MessageKind::Error);
        return;
    }
    if (m_runningClients() >= m_deps.serverInfo.MaxClient) {
        refuse(QStringLiteral("不可打开更多的客户端！"));
        return;
    }
    const LaunchRecord record = buildLaunchRecord();
    WriteEnvJson();
    signIn.UserId.clear();

    const QString recordText =
        QString::fromLatin1(m_deps.keys.EncryptLaunchRecord(record.toBytes()));
    WriteLog(QStringLiteral("sCommandLine ") + m_gameFolder + mainProgram + QLatin1Char(' ') +
             recordText);
    const int error = os::startProcess(m_gameFolder + mainProgram, recordText, m_gameFolder);
    if (error != 0) {
        m_deps.printer.Print(QStringLiteral("游戏启动失败.Error:%1").arg(error),
                             runlog::MessageKind::Error);
        return;
    }
    m_endLauncher();
}

LaunchRecord GameStart::buildLaunchRecord() const {
    const localsettings::LocalSettings& display = m_deps.localSettings;
    const catalogue::ServerConfiguration& info = m_deps.serverInfo;
    LaunchRecord record;
    record.ServerName = m_deps.chosenServer.name;
    record.ServerIP = m_deps.chosenServer.address;
    record.ServerKey = os::fromAnsi(m_deps.chosenServer.key);
    record.ResFolder = info.ResFolder();
    if (!record.ResFolder.endsWith(QLatin1Char('\\')))
        record.ResFolder += QLatin1Char('\\');
    record.ServerPort = m_deps.chosenServer.port;
    record.FullScreen = display.FullScreen;
    record.WaitVBlank = display.WaitVBlank;
    record.Do3D = display.Do3D;
    record.EnabledMini = info.EnabledMini;
    record.ScreenWidth = display.ScreenWidth;
    record.ScreenHeight = display.ScreenHeight;
    record.InterfaceStyle = display.InterfaceStyle;
    record.ClientType = info.ClientType;
    record.AutoClientType = info.AutoClientType ? 1 : 0;
    record.AssistantKind = info.AssistantKind;
    return record;
}

QString GameStart::paramFilePath() const {
    return m_gameFolder + paramFileRelativePath(clientKindFor(m_gameType));
}

EnvObject GameStart::envObject(const QString& resolution) const {
    const config::OperatorConfiguration& exe = m_deps.exeInfo;
    const platform::SignInState& signIn = m_deps.signIn;
    const auto text = [](const QString& value) { return QJsonValue(value); };
    EnvObject object = {
        {QStringLiteral("channel"), exe.nGMChannel},
        {QStringLiteral("gm"), exe.nGMNum},
        {QStringLiteral("resolution"), resolution},
        {QStringLiteral("serverId"), m_deps.localSettings.SelectedServerId},
        {QStringLiteral("oper_mode"), 1},
        {QStringLiteral("modlist"), text(exe.sGameAddress)},
        {QStringLiteral("signkey"), text(exe.sSignKey)},
        {QStringLiteral("user_name"), text(signIn.Account)},
        {QStringLiteral("small_user_name"), text(signIn.SmallUserName)},
        {QStringLiteral("user_id"), text(signIn.UserId)},
        {QStringLiteral("original_user_id"), text(signIn.OriginalUserId)},
        {QStringLiteral("token"), text(signIn.Token)},
        {QStringLiteral("devo_small_id"), text(signIn.SmallId)},
        {QStringLiteral("ext_uid"), text(signIn.Uid.isEmpty() ? signIn.ExtUid : signIn.Uid)},
        {QStringLiteral("devo_subject"), text(exe.sSubject)},
        {QStringLiteral("devo_game_id"), text(exe.sGameId)},
        {QStringLiteral("devo_agent_id"), text(exe.sAgentId)},
        {QStringLiteral("devo_game_name"), QStringLiteral("Hello")},
        {QStringLiteral("modID"), QString()},
        {QStringLiteral("subModID"), QString()},
        {QStringLiteral("PCPlatform"), QStringLiteral("1")},
        {QStringLiteral("promote_id"), text(exe.sPromoteId)},
        {QStringLiteral("ext_token"), text(signIn.ExtToken)},
    };
    const std::pair<const char*, const QString*> optional[] = {{"sdkAppid", &exe.sSdkAppId},
                                                               {"sdkAppkey", &exe.sSdkAppKey},
                                                               {"sdkChannel", &exe.sSdkChannel}};
    for (const auto& [key, value] : optional)
        if (!value->isEmpty())
            object.append({QString::fromLatin1(key), *value});
    return object;
}

bool GameStart::WriteEnvJson() {
    QString resolution = m_deps.localSettings.g_sResolution.isEmpty()
                             ? QStringLiteral("1024*768")
                             : m_deps.localSettings.g_sResolution;
    WriteLog(QStringLiteral("初始化游戏 ") + resolution);
    resolution.replace(QLatin1Char('*'), QLatin1Char('x'));

    const QString path = paramFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteLog(QStringLiteral("文件 ") + path);
    WriteLog(QStringLiteral(" Resolution ") + resolution);
    WriteLog(QStringLiteral(" jsfn ") + path);
    // Created empty when missing, for the player alone: it carries the session token.
    if (!os::restrictToOwner(path) && !QFileInfo::exists(path))
        return false;
    const auto written = WriteParamFile(path, envObject(resolution), m_deps.settings.ParamFileKey);
    if (!written)
        WriteLog(written.error());
    return written.ok();
}

} // namespace launch
