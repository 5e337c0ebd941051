/*
 * Ties the launcher's parts together and gives them one object through which they reach each other
 * and the window. Open starts a one-shot timer that runs StartupCheck, which reads the server
 * list, resolves the game folder, starts the client download, tries the self-update and then
 * fetches the system and background files. Player requests pass through runRequest one at a time,
 * while progress and status text come back through callbacks to the bound bars and labels.
 * endLauncher sets m_closing once, and the long steps test it to stop early.
 */
#include "app/ClientApp.h"

#include "os/DeviceInfo.h"
#include "os/StateFolder.h"
#include "os/TempFolder.h"
#include "os/VersionInfo.h"
#include "platform/SignInState.h"
#include "runlog/RunLog.h"
#include "system/FirstAid.h"
#include "ui/Edits.h"
#include "ui/ImageButtons.h"
#include "ui/Labels.h"
#include "ui/Lists.h"
#include "ui/MainForm.h"
#include "ui/OtherControls.h"
#include "ui/dialogs/LauncherDialogs.h"
#include "update/SelfUpdate.h"
#include "update/TDownManager.h"
#include "update/UpdateManager.h"
#include "update/UpdateTool.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <utility>

namespace app {

using runlog::WriteLog;

namespace {

// Bars count in 32 bits; larger sizes are clamped.
int barValue(qint64 value) {
    // Negative values become 0, and 3221225472 (3 GiB) becomes 2147483647, so the narrowing cast
    // cannot wrap into a negative bar value.
    return static_cast<int>(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

// The first-aid start reports a failure from the downloader's worker: the box
// is shown on the UI thread, without the worker waiting for it (which could
// hold up the exit while the worker is being stopped).
class UiThreadPrompts : public runlog::IPromptSink {
public:
    UiThreadPrompts(QObject& uiObject, runlog::IPromptSink& prompts)
        : m_uiObject(uiObject), m_prompts(prompts) {}

    runlog::PromptAnswer MessageBox(const QString& text, const QString& caption,
                                    runlog::PromptIcon icon,
                                    runlog::PromptButtons buttons) override {
        // On the UI thread the box is shown directly and the player's real answer is returned.
        if (QThread::currentThread() == m_uiObject.thread())
            return m_prompts.MessageBox(text, caption, icon, buttons);
        // The texts are copied into the queued call because the worker's references may be gone by
        // the time it runs. The sink is held by pointer only and must outlive the call. Qt drops
        // the call if the UI object is destroyed first.
        QMetaObject::invokeMethod(
            &m_uiObject,
            [prompts = &m_prompts, text, caption, icon, buttons] {
                prompts->MessageBox(text, caption, icon, buttons);
            },
            Qt::QueuedConnection);
        // This answer is returned before the box has been shown, so a caller on a worker thread
        // must not treat it as the player's choice.
        return runlog::PromptAnswer::Ok;
    }

private:
    QObject& m_uiObject;
    runlog::IPromptSink& m_prompts;
};

} // namespace

TuClientApp::TuClientApp(const config::BuildSettings& settings, Environment environment,
                         QObject* parent)
    : QObject(parent), m_settings(settings), m_keys(settings), m_env(std::move(environment)),
      m_appendedConfig(m_env.launcherPath, m_keys),
      m_local(m_env.settingsFolder, m_env.title, m_keys, m_env.cacheFolder),
      m_codec(settings.GateAlphabet), m_coder(m_codec, settings.GateDefaultPassword),
      m_registry(m_env.registryStorePath.isEmpty() ? os::RegistryRecord::defaultStorePath()
                                                   : m_env.registryStorePath),
      FServerInfo(settings.ModSubstitution),
      m_platform(settings, platform::signInState(), m_prompts, m_http),
      m_platformDependencies{m_platform, platform::signInState(), m_exeInfo, m_local, m_prompts},
      m_signIn(m_platformDependencies,
               {[this](const QString& url) { OpenURL(url); }, [this] { showIdentityDialog(); }}),
      m_accountServices(m_platformDependencies),
      m_thirdLogin(m_platformDependencies,
                   {[this](const QString& url) { OpenURL(url); }, [this] { showIdentityDialog(); }},
                   [this] { m_gameStart.continueAfterSignIn(); }),
      m_gate(
          {settings, m_keys, m_coder, m_addressCache, m_local, *this, m_prompts},
          [this] { return FAtCheckVer; }, [this] { m_thirdLogin.stopPoll(); }),
      m_catalogue(settings, FServerInfo, m_gameType, m_local, *this, m_http,
                  [this] { return m_appendedConfig.ReadExeInfo(); }),
      m_gameStart(
          {settings, m_keys, platform::signInState(), m_local, m_gate.chosenServer(), FServerInfo,
           m_exeInfo, m_prompts, *this},
          [this](const QString& account, const QString& password) {
              return m_signIn.LoginParam(account, password);
          },
          [this] { return m_runningClients.count(); }, [this] { endLauncher(); }) {
    // Comes before the two reads below, so that files taken over from the earlier folder can
    // already be seen by them in this run.
    if (!m_env.earlierSettingsFolder.isEmpty())
        m_local.adoptEarlierFiles(m_env.earlierSettingsFolder);
    m_local.ReadSettings();
    m_local.ReadServerListCache();
    // A failed read is only logged, and the start goes on with m_exeInfo as it was initialised.
    if (const auto info = m_appendedConfig.LoadExeInfo())
        m_exeInfo = *info;
    else
        WriteLog(QStringLiteral("LoadExeInfo 失败 ") + info.error());
    trustUpdatesSignedWithPackedKey();
    m_local.SelectedServerId = 0;

    // The short single shot lets Open return to its caller first. StartupCheck then runs from the
    // event loop, once for each Open.
    FTimer.setInterval(10);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TuClientApp::StartupCheck);

    m_catalogue.setView(this);

    m_gameStart.setAccountInputs(this);

    // The first-aid object is given the thread-aware sink instead of m_prompts, so the sink has to
    // be created before it.
    m_workerPrompts = std::make_unique<UiThreadPrompts>(*this, m_prompts);
    m_firstAid = std::make_unique<sys::FirstAid>(m_appendedConfig, *m_workerPrompts);
    // The downloader gets a function rather than finished values, because the game folder, the
    // game type and the mod information are not settled until StartupCheck has run. Each call
    // takes a fresh snapshot, and the folder is empty while m_gameFolder is null.
    m_downloads = std::make_unique<update::TDownManager>([this] {
        update::DownloadEnvironment run;
        run.gameFolder = m_gameFolder ? m_gameFolder->g_sTarnPath() : QString();
        run.gameType = m_gameType;
        run.WinUrl = FServerInfo.Modinfo().WinUrl();
        run.Ver = FServerInfo.Modinfo().Ver();
        run.sAppName = m_exeInfo.sAppName;
        run.nGMChannel = m_exeInfo.nGMChannel;
        run.nGMNum = m_exeInfo.nGMNum;
        run.paramFileKey = m_settings.ParamFileKey;
        run.codePage = m_settings.AnsiCodePage;
        run.windows64 = os::IsWindows64();
        run.firstAid = m_firstAid.get();
        // Digests are handed over only when the server information demands them. Otherwise the
        // field keeps its default.
        if (FServerInfo.DigestsRequired())
            run.packageDigests = FServerInfo.PackageDigests();
        return run;
    });
    m_downloads->setView(this);
    // A pending retry counts as downloading too, so the pause between two attempts does not look
    // like a finished client.
    m_gameStart.setClientDownloading(
        [this] { return m_downloads->isRunning() || m_downloads->retryPending(); });
}

void TuClientApp::trustUpdatesSignedWithPackedKey() {
    const auto key = m_appendedConfig.ReadUpdateKey();
    if (!key) {
        WriteLog(QStringLiteral("读取更新公钥失败 ") + key.error());
        return;
    }
    // Reading succeeded but no key is packed. This is not an error, and setUpdateTrust is simply
    // not called.
    if (!*key)
        return;
    WriteLog(QStringLiteral("更新公钥 ") + QString::fromLatin1((*key)->toBase64()));
    // The Serial floor is read from the settings at each load of the mod information.
    FServerInfo.setUpdateTrust({**key, 0});
}

TuClientApp::~TuClientApp() {
    m_local.SaveSettings();
    WriteLog(QStringLiteral("TuClientApp.Destroy"));
}

// Reads the packed information again at each call and falls back to the environment's title when
// that fails.
QString TuClientApp::Title() const {
    const auto info = m_appendedConfig.ReadExeInfo();
    return info ? info->sTitle : m_env.title;
}

ui::TMainForm* TuClientApp::MainForm() const {
    return FMainForm;
}

ui::TuProgressBar* TuClientApp::CurProgressBar() const {
    return FTuCurProgressBar;
}

ui::TuProgressBar* TuClientApp::AllProgressBar() const {
    return FTuAllProgressBar;
}

// Needs a non-null form that already has its controls: the button group scans them once, here, and
// does not notice buttons added later. The gate must receive the new group straight away, since
// assigning m_buttons destroys the previous one.
void TuClientApp::setMainForm(ui::TMainForm* mainForm) {
    FMainForm = mainForm;
    m_prompts.setParent(mainForm);
    m_buttons = std::make_unique<AccountButtonGroup>(*mainForm);
    m_gate.setAccountButtons(m_buttons.get());
}

void TuClientApp::Open() {
    FTimer.start();
    // Both fields stay untouched without a saved account, so a password held in the sign-in state
    // is never shown beside an empty account.
    if (EditID && !m_local.SavedAccount.isEmpty()) {
        EditID->setHelpText(QString());
        EditID->setText(m_local.SavedAccount);
        if (EditPW)
            EditPW->setText(platform::signInState().Password);
    }
}

// Runs the whole start sequence in order, as later steps use what earlier ones found. The window
// can be closed while the longer steps run, so m_closing is tested after them. Those exits skip
// finish, leaving FAtCheckVer set and the buttons held, because endLauncher has already asked for
// the quit.
void TuClientApp::StartupCheck() {
    FTimer.stop();
    const QFileInfo launcher(m_env.launcherPath);
    WriteLog(QStringLiteral("StartupCheck %1 %2 %3")
                 .arg(launcher.fileName(), launcher.absolutePath(),
                      os::readFileVersionInfo(m_env.launcherPath).FileVersion));
    update::removeStaleTemporaryFiles();
    // The account buttons wait for the system files, whatever the gate says
    // meanwhile.
    bool buttonsHeld = m_buttons != nullptr;
    if (buttonsHeld)
        m_buttons->beginRequest();
    // The exchange lets only the first call release the hold. On the full path this runs before
    // the background files and again inside finish, and a second endRequest could cancel a hold
    // that belongs to a player's request.
    const auto releaseButtons = [&] {
        if (std::exchange(buttonsHeld, false))
            m_buttons->endRequest();
    };
    // Clearing FAtCheckVer also lifts the selection lock that bindTreeView installs, so each path
    // on which the launcher stays open has to end here.
    const auto finish = [&](const QString& line) {
        FAtCheckVer = false;
        releaseButtons();
        WriteLog(line);
    };

    const bool catalogueRead = m_catalogue.CheckServerInfo();
    if (m_closing)
        return;

    // Built after the catalogue step so that it takes m_gameType as it stands then, and built even
    // when the server list could not be read. Until this point the pointer is null, which
    // OpenDownload uses as its sign that a repair is not yet possible.
    m_gameFolder = std::make_unique<launch::GameFolder>(
        launch::GameFolder::Inputs{m_env.launcherPath, m_exeInfo.nGMChannel, m_exeInfo.sAppName,
                                   m_gameType, m_env.desktopFolder},
        m_registry);
    m_gameFolder->ResolveGameFolder();
    m_gameFolder->CopyLauncherIntoGameFolder();
    m_gameFolder->RestoreGameMainProgram();
    m_gameStart.setGame(m_gameFolder->g_sTarnPath(), m_gameType);

    m_local.ReadSettings();
    // The boxes to fill are found through resolutionComboboxes, which returns nothing before
    // setMainForm, so the constructor could not have done this.
    m_local.FillResolutionList(*this);

    // Without a server list there is nothing to update from, so the downloads are skipped, but the
    // buttons are still released and the check counts as ended.
    if (!catalogueRead) {
        finish(QStringLiteral("StartupCheck 完成 (服务器列表未取得)"));
        return;
    }
    // Must follow the folder and catalogue steps, because the environment function given to the
    // downloader reads the results of both.
    DoHttp();
    // True means this process has to end, so the shortcut and both file sets are left out.
    if (UpdateMySelf()) {
        endLauncher();
        return;
    }
    m_gameFolder->CreateGameShortcut(FServerInfo.CreateShortCut,
                                     launch::withTrailingSeparator(launcher.absolutePath()));
    const catalogue::TUpdateItems& items = FServerInfo.UpdateItems();
    // Queues only enabled items marked as downloaded on need. The system and background kinds are
    // handled by runFileSet.
    for (int index = 0; index < items.Count(); ++index) {
        const catalogue::TUpdateItem* item = items.Items(index);
        if (item->Enable() && item->DownType == catalogue::dtDownIfNeed)
            m_fileDownManager.AddFile(item->FileName, item->Url, item->DownKind, item->Zip, false,
                                      item->Path);
    }
    if (FServerInfo.SysFileCount() > 0)
        UpdateSysFiles();
    if (m_closing)
        return;
    // Only the system files must be current to play: the player signs in
    // and starts while the background set goes on.
    releaseButtons();
    if (FServerInfo.BgFileCount() > 0)
        UpdateBgFiles();
    if (m_closing)
        return;
    finish(QStringLiteral("StartupCheck 完成"));
}

bool TuClientApp::UpdateMySelf() {
    update::SelfUpdate selfUpdate(
        *this,
        {m_env.launcherPath, os::tempFolder(),
         os::stateFolder(QStringLiteral("game-launcher")) + QStringLiteral("self-update.log"),
         QCoreApplication::applicationPid(),
         update::UpdateServices::fromSettings(m_http, m_settings)});
    selfUpdate.OnProgress = [this](const catalogue::TUpdateItem* item, qint64 total,
                                   qint64 position) { DoProgress(item, total, position); };
    return selfUpdate.UpdateMySelf(FServerInfo);
}

void TuClientApp::UpdateSysFiles() {
    runFileSet(catalogue::dtSystem, FServerInfo.SysFileCount(),
               QStringLiteral("关键更新已完成,可以进入游戏了"));
}

void TuClientApp::UpdateBgFiles() {
    runFileSet(catalogue::dtBackground, FServerInfo.BgFileCount(),
               QStringLiteral("所有后台文件更新完成..."));
}

// Fetches all files of one kind with a manager that lives only for this call. The callbacks
// capture this object and the result is handled before returning, so UpdateSysFiles and
// UpdateBgFiles finish one after the other.
void TuClientApp::runFileSet(catalogue::TutDownType type, int count, const QString& closingLine) {
    update::TUpdateManager manager(FServerInfo,
                                   update::UpdateServices::fromSettings(m_http, m_settings));
    manager.setHomePath(QFileInfo(m_env.launcherPath).absolutePath());
    // Lets endLauncher stop a set that is under way: the manager asks this function, and m_closing
    // is the answer.
    manager.stopRequested = [this] { return m_closing; };
    // The bar the file events advance.
    if (FTuAllProgressBar) {
        FTuAllProgressBar->setRange(0, count);
        FTuAllProgressBar->setValue(0);
    }
    manager.OnFileBegin = [this] { DoFileBegin(); };
    manager.OnFileEnd = [this] { DoFileEnd(); };
    manager.OnProgress = [this](const catalogue::TUpdateItem* item, qint64 total, qint64 position) {
        DoProgress(item, total, position);
    };
    manager.OnPrint = [this](const catalogue::TUpdateItem* item, const QString& text) {
        PrintEx(item, text);
    };
    manager.OnBeginUpdateItem = [this](const catalogue::TUpdateItem* item, qint64 total) {
        DoBeginUpdateItem(item, total);
    };
    manager.OnEndUpdateItem = [this](const catalogue::TUpdateItem* item, qint64 total) {
        DoEndUpdateItem(item, total);
    };
    // Three outcomes are possible. An error is logged in detail but shown as a general line; a
    // non-empty list holds the failures, so a.dat and b.dat are shown as "更新失败：a.dat、b.dat"; an
    // empty list means success and shows the closing line.
    const auto done = manager.DownloadBy(type);
    if (!done) {
        WriteLog(QStringLiteral("更新异常 %1").arg(done.error()));
        Print(QStringLiteral("更新异常..."), runlog::mtError);
    } else if (!done->isEmpty()) {
        Print(QStringLiteral("更新失败：%1").arg(done->join(QStringLiteral("、"))),
              runlog::mtError);
    } else {
        Print(closingLine, runlog::mtNormal);
    }
}

void TuClientApp::DoHttp() {
    m_downloads->OpenDown(false);
}

// Red stands for errors and yellow for warnings. Normal text and any value outside the enumeration
// end up green.
QColor TuClientApp::messageColor(runlog::TMessageType type) {
    switch (type) {
    case runlog::mtError:
        return QColor(0xFF, 0x00, 0x00);
    case runlog::mtWaringin:
        return QColor(0xFF, 0xFF, 0x00);
    case runlog::mtNormal:
        break;
    }
    return QColor(0x00, 0xFF, 0x00);
}

void TuClientApp::Print(const QString& text, runlog::TMessageType type) {
    WriteLog(QStringLiteral("Print ") + text);
    showOnInfoLabels(text, type);
}

void TuClientApp::showOnInfoLabels(const QString& text, runlog::TMessageType type) {
    // Stored before the form is checked, because SetInfoLabel and SetInfoLabelColour compare
    // against these values and reuse them. Only Print writes the text to the log, so frequent
    // label updates from the downloader do not fill it.
    m_labelText = text;
    m_labelColour = type;
    if (!FMainForm)
        return;
    for (ui::SkinControl* control : FMainForm->controls())
        if (auto* label = qobject_cast<ui::TuInfLable*>(control->widget()))
            label->showStatus(text, messageColor(type));
}

void TuClientApp::PrintEx(const catalogue::TUpdateItem*, const QString& text) {
    // The update tools' lines carry no kind; a failure must not read as progress.
    const bool failure = text.startsWith(QStringLiteral("更新失败"));
    Print(text, failure ? runlog::mtError : runlog::mtNormal);
}

void TuClientApp::DoProgress(const catalogue::TUpdateItem*, qint64 total, qint64 position) {
    if (!FTuCurProgressBar)
        return;
    FTuCurProgressBar->setRange(0, barValue(total));
    FTuCurProgressBar->setValue(barValue(position));
}

void TuClientApp::DoFileBegin() {
    if (!FTuCurProgressBar)
        return;
    // A provisional range until DoBeginUpdateItem or DoProgress supplies the real size.
    FTuCurProgressBar->setRange(0, 100);
    FTuCurProgressBar->setValue(0);
}

void TuClientApp::DoFileEnd() {
    // Fills the bar to its maximum whatever the last progress report said, so a finished file does
    // not stay slightly short.
    if (FTuCurProgressBar)
        FTuCurProgressBar->setValue(FTuCurProgressBar->maximum());
    if (FTuAllProgressBar)
        FTuAllProgressBar->setValue(FTuAllProgressBar->value() + 1);
}

void TuClientApp::DoBeginUpdateItem(const catalogue::TUpdateItem*, qint64 total) {
    if (FTuCurProgressBar)
        FTuCurProgressBar->setRange(0, barValue(total));
}

void TuClientApp::DoEndUpdateItem(const catalogue::TUpdateItem*, qint64) {
    if (FTuAllProgressBar)
        FTuAllProgressBar->setValue(FTuAllProgressBar->value() + 1);
}

void TuClientApp::reapEndedClients() {
    // The reap has to be evaluated first, since it lowers the count tested next. With a limit of 2
    // and two clients running, one exit gives a reap of 1 and a count of 1, so the window returns.
    // If nothing ended, a hidden window stays hidden.
    if (m_runningClients.reap() > 0 && m_runningClients.count() < MaxClient() && FMainForm)
        FMainForm->show();
}

void TuClientApp::deferredConnection() {
    if (m_closing || !m_catalogue.takeConnectionRequest())
        return;
    // Uses the tree's current item at this moment, not the one at the time of the request. Without
    // a tree the gate receives a null node.
    m_gate.ConnectServer(TreeView ? TreeView->nodeOf(TreeView->currentItem()) : nullptr);
}

void TuClientApp::bringForward() {
    WriteLog(QStringLiteral("ActivatePreviousInstance"));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        // Clears just the minimised bit, so a window that was maximised before comes back
        // maximised. Qt counts minimised windows as visible, so the test above skips only those
        // that are really hidden.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
    }
    if (FMainForm) {
        FMainForm->raise();
        FMainForm->activateWindow();
    }
}

// Allows one request at a time. A second one arriving while the first still runs is logged and
// dropped, not queued. The button hold is counted, so it can overlap with the hold of StartupCheck
// without either releasing the other.
void TuClientApp::runRequest(const char* name, const std::function<void()>& request) {
    if (m_closing)
        return;
    if (m_requestRunning) {
        WriteLog(QStringLiteral("%1: 上一个请求尚未结束").arg(QLatin1String(name)));
        return;
    }
    m_requestRunning = true;
    if (m_buttons)
        m_buttons->beginRequest();
    request();
    if (m_buttons)
        m_buttons->endRequest();
    m_requestRunning = false;
}

// False covers a request that failed as well as one that runRequest refused to start, so callers
// cannot tell the two apart. Capturing the local by reference is sound because the request runs
// before runRequest returns.
bool TuClientApp::requestSucceeded(const char* name, const std::function<bool()>& request) {
    bool succeeded = false;
    runRequest(name, [&] { succeeded = request(); });
    return succeeded;
}

void TuClientApp::endLauncher() {
    if (m_closing)
        return;
    // Set before anything is stopped, so code triggered by the calls below already sees the
    // launcher closing and a repeated call returns at once. Prompts are silenced before the poll
    // and the catalogue are stopped, and the quit signal comes last.
    m_closing = true;
    WriteLog(QStringLiteral("结束登陆器"));
    m_prompts.silence();
    m_thirdLogin.stopPoll();
    m_catalogue.abandon();
    Q_EMIT quitRequested();
}

void TuClientApp::StartGame() {
    runRequest("StartGame", [this] { m_gameStart.StartGame(); });
}

void TuClientApp::CloseApp() {
    WriteLog(QStringLiteral("CloseApp"));
    // A live gate connection is closed before the general shutdown, which does not touch the
    // socket itself.
    if (m_gate.connected())
        m_gate.socket().Close();
    endLauncher();
}

void TuClientApp::showIdentityDialog() {
    if (m_dialogs)
        m_dialogs->ShowRealName();
}

void TuClientApp::setDialogs(ui::LauncherDialogs* dialogs) {
    m_dialogs = dialogs;
    m_gate.setAccountDialogs(dialogs);
}

void TuClientApp::ShowNewAccount() {
    if (m_dialogs)
        m_dialogs->ShowNewAccount();
}

int TuClientApp::ShowChangePassword() {
    // Returns 0 when no dialogs are set, as ShowGetBackPassword does too.
    return m_dialogs ? m_dialogs->ShowChangePassword() : 0;
}

int TuClientApp::ShowGetBackPassword() {
    return m_dialogs ? m_dialogs->ShowGetBackPassword() : 0;
}

void TuClientApp::OpenURL(const QString& url) {
    WriteLog(QStringLiteral("OpenURL ") + url);
    // The desktop service would also hand other schemes, such as file, to whatever program is
    // registered for them, so only web addresses get through.
    if (!platform::isWebAddress(url)) {
        WriteLog(QStringLiteral("OpenURL 拒绝非网页地址"));
        return;
    }
    QDesktopServices::openUrl(QUrl(url));
}

void TuClientApp::ShowSettings() {
    if (m_dialogs && m_dialogs->ShowSettings())
        m_local.SaveSettings();
}

void TuClientApp::OpenDownload() {
    // A repair needs the game folder, which the start-up check resolves.
    if (!m_gameFolder || m_downloads->isRunning())
        return;
    // Tested before the question below, so the player is not asked to confirm a repair that has no
    // address to download from.
    if (FServerInfo.Modinfo().WinUrl().isEmpty()) {
        m_prompts.MessageBox(
            QStringLiteral("暂时无法修复：还没有取得游戏客户端的下载地址，请稍后再试。"),
            QStringLiteral("提示"), runlog::PromptIcon::Warning);
        return;
    }
    if (m_prompts.MessageBox(QStringLiteral("修复将重新下载并解压完整的游戏客户端，是否继续？"),
                             QStringLiteral("提示"), runlog::PromptIcon::Question,
                             runlog::PromptButtons::YesNo) != runlog::PromptAnswer::Yes)
        return;
    m_downloads->OpenRepair();
}

void TuClientApp::DropResolutionList() {
    if (!ResolutionCombobox)
        return;
    // The state is read from the popup's own view, so it is right even after the player closed the
    // list by clicking elsewhere.
    if (ResolutionCombobox->view()->isVisible())
        ResolutionCombobox->hidePopup();
    else
        ResolutionCombobox->showPopup();
}

void TuClientApp::ShowPhoneRegister() {
    if (m_dialogs)
        m_dialogs->ShowPhoneRegister();
}

void TuClientApp::SetLoginPasswd() {
    // A missing exchange control counts as unchecked. PhoneBtn is looked up when the callback
    // runs, not when it is created.
    m_signIn.SetLoginPasswd(LoginExchange && LoginExchange->Check, [this](bool show) {
        if (PhoneBtn)
            PhoneBtn->setVisible(show);
    });
}

void TuClientApp::LoginQueryQQandWXUrl(int kind) {
    runRequest("LoginQueryQQandWXUrl", [this, kind] { m_thirdLogin.LoginQueryQQandWXUrl(kind); });
}

void TuClientApp::Start360() {
    m_downloads->OpenDown(true);
}

bool TuClientApp::HasInfoLabel() const {
    if (!FMainForm)
        return false;
    const auto controls = FMainForm->controls();
    return std::any_of(controls.begin(), controls.end(), [](ui::SkinControl* control) {
        return qobject_cast<ui::TuInfLable*>(control->widget()) != nullptr;
    });
}

ui::TuProgressBar* TuClientApp::bar(update::DownloadBar which) const {
    return which == update::DownloadBar::Current ? FTuCurProgressBar : FTuAllProgressBar;
}

bool TuClientApp::HasBar(update::DownloadBar which) const {
    return bar(which) != nullptr;
}

void TuClientApp::SetInfoLabel(const QString& text) {
    // Changes the text and keeps the last colour, while SetInfoLabelColour does the reverse, so
    // the two can be called in either order. An unchanged value is skipped to spare the labels a
    // repaint.
    if (text != m_labelText)
        showOnInfoLabels(text, m_labelColour);
}

void TuClientApp::SetInfoLabelColour(runlog::TMessageType colour) {
    if (colour != m_labelColour)
        showOnInfoLabels(m_labelText, colour);
}

// Minimum, position and maximum are divided by the same scale, which keeps the proportion. For a
// maximum of 5368709120 (5 GiB) the division gives 2 and the scale becomes 3, so the bar runs to
// 1789569706, and a position of 2684354560 is shown as 894784853. Adding 1 rounds the scale up, so
// the result fits 32 bits.
void TuClientApp::SetBar(update::DownloadBar which, qint64 minimum, qint64 position,
                         qint64 maximum) {
    ui::TuProgressBar* target = bar(which);
    if (!target)
        return;
    // Bars count in 32 bits; larger sizes are shown in proportion.
    const qint64 scale = maximum > std::numeric_limits<int>::max()
                             ? maximum / std::numeric_limits<int>::max() + 1
                             : 1;
    target->setRange(barValue(minimum / scale), barValue(maximum / scale));
    target->setValue(barValue(position / scale));
}

// The result is in bar units: after SetBar has scaled a large size, it is the reduced maximum and
// not the byte count. A missing bar gives 0.
qint64 TuClientApp::BarMaximum(update::DownloadBar which) const {
    const ui::TuProgressBar* target = bar(which);
    return target ? target->maximum() : 0;
}

void TuClientApp::SetBarToolTip(update::DownloadBar which, const QString& text) {
    if (ui::TuProgressBar* target = bar(which))
        target->setToolTip(text);
}

void TuClientApp::EnableServerTree(bool enabled) {
    // A disabled Qt view would also refuse the catalogue's choice of the
    // default server, so the tree only stops following the player.
    m_serverTreeHeld = !enabled;
}

bool TuClientApp::RegisterAccount(const QString& account, const QString& password,
                                  const QString& truename, const QString& idCard,
                                  const QString& question, const QString& answer) {
    return requestSucceeded("RegisterAccount", [&] {
        return m_accountServices.RegisterAccount(account, password, truename, idCard, question,
                                                 answer);
    });
}

bool TuClientApp::PhoneCodeParam(int nType, const QString& PhoneNumber) {
    return requestSucceeded("PhoneCodeParam",
                            [&] { return m_accountServices.PhoneCodeParam(nType, PhoneNumber); });
}

bool TuClientApp::PhoneRegAccountParam(const QString& sId, const QString& sCode,
                                       const QString& sUserName, const QString& sPasswd2,
                                       const QString& truename, const QString& id_card) {
    return requestSucceeded("PhoneRegAccountParam", [&] {
        return m_accountServices.PhoneRegAccountParam(sId, sCode, sUserName, sPasswd2, truename,
                                                      id_card);
    });
}

bool TuClientApp::ChangePasswdParam(const QString& sAccount, const QString& sPasswd1,
                                    const QString& sPasswd2, const QString& sCode) {
    return requestSucceeded("ChangePasswdParam", [&] {
        return m_accountServices.ChangePasswdParam(sAccount, sPasswd1, sPasswd2, sCode);
    });
}

bool TuClientApp::RealNameParam(const QString& CardName, const QString& CardId) {
    // Kept apart so it can run in two ways. Inside a running sign-in, requestSucceeded would
    // refuse it as a second request and return false without binding anything.
    const auto bind = [&] { return m_accountServices.RealNameParam(CardName, CardId); };
    // The modal identity dialog of a sign-in belongs to that sign-in's request.
    return m_requestRunning ? bind() : requestSucceeded("RealNameParam", bind);
}

void TuClientApp::SendGetBackPassWord(const QString&, const QString&, const QString&,
                                      const QString&, const QString&, const QString&,
                                      const QString&) {
    // The gate defines no recovery request: customer service recovers passwords.
    const bool contactPage = platform::isWebAddress(sContactPage);
    WriteLog(QStringLiteral("找回密码: 由客服处理"));
    // The same test chooses the wording and decides about opening the page, so the box announces a
    // page only when one is going to be opened afterwards.
    m_prompts.MessageBox(contactPage ? QStringLiteral("密码需由客服找回，即将为您打开客服页面。")
                                     : QStringLiteral("密码需由客服找回，请联系游戏客服。"),
                         QStringLiteral("找回密码"), runlog::PromptIcon::Information);
    if (contactPage)
        OpenURL(sContactPage);
}

void TuClientApp::bindWebBrowser(ui::TuWebBrowser* browser) {
    WebBrowser = browser;
}

void TuClientApp::bindPageAddress(int urlKind, const QString& url) {
    switch (urlKind) {
    case ui::ukHomePage:
        sHomePage = url;
        break;
    case ui::ukPayPage:
        sPayPage = url;
        break;
    case ui::ukContactPage:
        sContactPage = url;
        break;
    // An unknown kind is ignored and leaves all three addresses as they were.
    default:
        break;
    }
}

void TuClientApp::bindProgressBars(ui::TuProgressBar* current, ui::TuProgressBar* overall) {
    FTuCurProgressBar = current;
    FTuAllProgressBar = overall;
}

void TuClientApp::bindInfLable(ui::TuInfLable*) {
    // Print writes to every status label of the window, so none is kept.
}

void TuClientApp::bindTreeView(ui::TuTreeView* tree) {
    TreeView = tree;
    // The lock refuses selection both during the start-up check and while EnableServerTree holds
    // the tree. The mouse handler below tests only the second, so clicks during the check still
    // reach the gate, which has its own callback for FAtCheckVer.
    tree->setSelectionLock([this] { return FAtCheckVer || m_serverTreeHeld; });
    connect(tree, &ui::TuTreeView::mousePressed, this, [this, tree](const QPoint& position) {
        if (!m_closing && !m_serverTreeHeld)
            m_gate.TreeMouseDown(tree, position);
    });
}

void TuClientApp::bindServerCombobox(ui::TuServerCombobox*) {
    // The launcher puts no servers into this list; the tree is the server choice.
}

void TuClientApp::bindResolutionCombobox(ui::TuResolutionCombobox* combobox) {
    ResolutionCombobox = combobox;
    // Only the player's choice counts; filling the list changes the index too.
    connect(combobox, &QComboBox::activated, this,
            [this, combobox] { m_local.ResolutionComboboxChange(*combobox); });
}

void TuClientApp::bindEdits(ui::TuIDEdit* account, ui::TuPWEdit* password) {
    EditID = account;
    EditPW = password;
}

void TuClientApp::bindPhoneBtn(ui::TuPhoneBtn* button) {
    PhoneBtn = button;
    m_accountServices.setPhoneButton(button);
    // Reacts to the press rather than the completed click. The account is read inside the request,
    // so it is the text in the field at that moment, and a press during another request is
    // dropped.
    connect(button, &QPushButton::pressed, this, [this] {
        runRequest("PhoneLbMouseDown",
                   [this] { m_accountServices.PhoneLbMouseDown(accountText()); });
    });
}

void TuClientApp::bindLoginExchange(ui::TLoginExchange* exchange) {
    LoginExchange = exchange;
    // Applies the control's initial state at once, without waiting for the player to change it.
    SetLoginPasswd();
}

// The catalogue's view may have no tree, in which case this is null. The same holds for webPage.
catalogue::IServerTree* TuClientApp::serverTree() {
    return TreeView.data();
}

catalogue::IWebPage* TuClientApp::webPage() {
    return WebBrowser.data();
}

// Goes through the gate instead of m_buttons, because the gate is the one that holds the group's
// interface.
void TuClientApp::EnableAccountButtons(bool enable) {
    m_gate.EnableAccountButtons(enable);
}

QString TuClientApp::accountText() const {
    return EditID ? EditID->text() : QString();
}

QString TuClientApp::passwordText() const {
    return EditPW ? EditPW->text() : QString();
}

int TuClientApp::componentCount() const {
    return FMainForm ? static_cast<int>(FMainForm->controls().size()) : 0;
}

// Collected from the form at each call, so it covers every resolution box of the window and not
// just the last one bound.
QList<localsettings::IResolutionCombobox*> TuClientApp::resolutionComboboxes() const {
    QList<localsettings::IResolutionCombobox*> boxes;
    if (FMainForm)
        for (ui::SkinControl* control : FMainForm->controls())
            if (auto* box = qobject_cast<ui::TuResolutionCombobox*>(control->widget()))
                boxes.append(box);
    return boxes;
}

} // namespace app
