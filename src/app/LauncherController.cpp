/*
 * Builds the launcher's subsystems, joins them through callbacks and signals, and carries a
 * session from construction to the quit signal. The constructor loads the settings and the
 * appended configuration; setMainForm, the skin binding and Open follow in that order, and Open
 * starts the timer whose timeout runs the start-up check. From then on the controls' signals lead
 * to the gate, the settings, the account services or the player's actions. m_closing is the shared
 * stop flag: endLauncher sets it once, and the tree handlers, the deferred connection and the
 * callbacks given to the start-up check and the actions read it.
 */
#include "app/LauncherController.h"

#include "app/UiThreadPrompts.h"
#include "os/DeviceInfo.h"
#include "platform/SignInState.h"
#include "runlog/RunLog.h"
#include "system/FirstAid.h"
#include "ui/Edits.h"
#include "ui/Lists.h"
#include "ui/MainForm.h"
#include "ui/OtherControls.h"
#include "ui/dialogs/LauncherDialogs.h"

#include <QApplication>

namespace app {

using runlog::WriteLog;

// Members are built in the order the header declares them, whatever the order written here.
// Several callbacks reach members built later, such as m_startup from m_controls or m_actions from
// m_signIn, so they must not be called until construction has passed those members.
LauncherController::LauncherController(const config::BuildSettings& settings,
                                       Environment environment, QObject* parent)
    : QObject(parent), m_settings(settings), m_keys(settings), m_env(std::move(environment)),
      m_appendedConfig(m_env.launcherPath, m_keys),
      m_local(m_env.settingsFolder, m_env.title, m_keys, m_env.cacheFolder),
      m_codec(settings.GateAlphabet), m_coder(m_codec, settings.GateDefaultPassword),
      m_registry(m_env.registryStorePath.isEmpty() ? os::RegistryRecord::defaultStorePath()
                                                   : m_env.registryStorePath),
      m_controls(m_status, [this] { return m_startup.checking() || m_packages.isRunning(); }),
      m_platform(settings, platform::signInState(), m_prompts, m_http),
      m_platformDependencies{m_platform, platform::signInState(), m_exeInfo, m_local, m_prompts},
      m_signIn(m_platformDependencies, {[this](const QString& url) { m_actions.OpenURL(url); },
                                        [this] { m_actions.showIdentityDialog(); }}),
      m_accountServices(m_platformDependencies),
      m_thirdLogin(m_platformDependencies,
                   {[this](const QString& url) { m_actions.OpenURL(url); },
                    [this] { m_actions.showIdentityDialog(); }},
                   [this] { m_gameStart.continueAfterSignIn(); }),
      m_gate(
          {settings, m_keys, m_coder, m_addressCache, m_local, m_status, m_prompts},
          [this] { return m_startup.checking(); }, [this] { m_thirdLogin.stopPoll(); }),
      m_catalogue(settings, m_local, m_status, m_http,
                  [this] { return m_appendedConfig.ReadExeInfo(); }),
      m_gameStart(
          {settings, m_keys, platform::signInState(), m_local, m_gate.chosenServer(),
           m_catalogue.model(), m_exeInfo, m_prompts, m_status},
          [this](const QString& account, const QString& password) {
              return m_signIn.LoginParam(account, password);
          },
          [this] { return m_runningClients.count(); }, [this] { endLauncher(); }),
      m_workerPrompts(std::make_unique<UiThreadPrompts>(*this, m_prompts)),
      m_firstAid(std::make_unique<sys::FirstAid>(m_appendedConfig, *m_workerPrompts)),
      m_packages([this] { return packageEnvironment(); }),
      m_startup(
          {m_env, settings, m_exeInfo, m_catalogue.gameType(), m_http, m_catalogue,
           m_catalogue.model(), m_registry, m_local, m_controls, m_gameStart, m_packages,
           m_onDemandItems, m_status},
          [this] { return m_closing; }, [this] { endLauncher(); }),
      m_actions(
          {m_gate, m_gameStart, m_signIn, m_accountServices, m_thirdLogin, m_packages,
           m_catalogue.model(), m_local, m_prompts, m_controls, m_startup},
          [this] { return m_closing; }, [this] { endLauncher(); }) {
    // Done before the two reads below, so that they can find whatever is brought over from the
    // earlier folder.
    if (!m_env.earlierSettingsFolder.isEmpty())
        m_local.adoptEarlierFiles(m_env.earlierSettingsFolder);
    m_local.ReadSettings();
    m_local.ReadServerListCache();
    // A failed load is not fatal: m_exeInfo keeps its default values, the error goes to the run
    // log and construction goes on.
    if (const auto info = m_appendedConfig.LoadExeInfo())
        m_exeInfo = *info;
    else
        WriteLog(QStringLiteral("LoadExeInfo 失败 ") + info.error());
    trustUpdatesSignedWithPackedKey();
    // Cleared after ReadSettings, so that a selection it may have loaded does not carry over into
    // this run.
    m_local.SelectedServerId = 0;

    // Single shot, so one Open gives one start-up check. It fires from the event loop, not inside
    // Open, which lets the caller finish its own set-up first, such as handing over the dialogs.
    m_startTimer.setInterval(10);
    m_startTimer.setSingleShot(true);
    connect(&m_startTimer, &QTimer::timeout, this, &LauncherController::StartupCheck);

    m_catalogue.setView(this);
    connect(&m_gate, &gate::GateLink::serverConnecting, this,
            [this](const catalogue::ServerEntry* server) { m_catalogue.markAvailable(server); });
    // The gate's lines cover what the catalogue said about the list the tree
    // shows; once connected, that is said again.
    connect(&m_gate, &gate::GateLink::connectionChanged, this, [this](bool connected) {
        // takeNotice is called only on connecting; a disconnection leaves a waiting notice for the
        // next connection.
        if (const auto notice = connected ? m_catalogue.takeNotice() : std::nullopt)
            m_status.Print(notice->text, notice->type);
    });
    m_gameStart.setAccountInputs(&m_controls);
    m_packages.setProgressListener(&m_status);
    // A pending retry counts as downloading too, so the pause between two attempts does not look
    // like a finished run to the game start.
    m_gameStart.setClientDownloading(
        [this] { return m_packages.isRunning() || m_packages.retryPending(); });
    wireControls();
}

// The settings are saved while all members still exist. After this body they go in reverse order
// of declaration, so the downloader is destroyed before the first aid and the prompts declared
// ahead of it.
LauncherController::~LauncherController() {
    m_local.SaveSettings();
    // The run log keeps the name this class once had.
    WriteLog(QStringLiteral("TuClientApp.Destroy"));
}

// Only the two server tree handlers are guarded against closing and a running download; the other
// signals are passed on unconditionally.
void LauncherController::wireControls() {
    connect(&m_controls, &SkinControls::serverTreePressed, this,
            [this](ui::TuTreeView* tree, const QPoint& position) {
                // The downloader holds the server tree during a run.
                if (!m_closing && !m_packages.isRunning())
                    m_gate.TreeMouseDown(tree, position);
            });
    // The highlight moved by the keyboard: the gate follows it.
    connect(&m_controls, &SkinControls::serverTreeKeyChosen, this,
            [this](catalogue::ITreeNode* node) {
                // The same guard as for the mouse. A choice made during a run is dropped, not
                // queued.
                if (!m_closing && !m_packages.isRunning())
                    m_gate.ConnectServer(node);
            });
    connect(&m_controls, &SkinControls::resolutionChosen, this,
            [this](ui::TuResolutionCombobox* combobox) {
                m_local.ResolutionComboboxChange(*combobox);
            });
    connect(&m_controls, &SkinControls::phoneButtonBound, this,
            [this](ui::TuPhoneBtn* button) { m_accountServices.setPhoneButton(button); });
    connect(&m_controls, &SkinControls::phoneButtonPressed, this,
            [this] { m_actions.sendPhoneCode(); });
    connect(&m_controls, &SkinControls::signInModeBound, this,
            [this] { m_actions.SetLoginPasswd(); });
}

// Called through the callback given to m_packages. It collects the values afresh at each call, so
// a run sees the configuration as it stands then; the game folder is an empty string while the
// start-up check has none.
update::DownloadEnvironment LauncherController::packageEnvironment() const {
    update::DownloadEnvironment run;
    run.gameFolder = m_startup.gameFolder() ? m_startup.gameFolder()->g_sTarnPath() : QString();
    run.gameType = m_catalogue.gameType();
    const catalogue::ServerConfiguration& model = m_catalogue.model();
    run.WinUrl = model.Modinfo().WinUrl();
    run.Ver = model.Modinfo().Ver();
    run.sAppName = m_exeInfo.sAppName;
    run.nGMChannel = m_exeInfo.nGMChannel;
    run.nGMNum = m_exeInfo.nGMNum;
    run.paramFileKey = m_settings.ParamFileKey;
    run.codePage = m_settings.AnsiCodePage;
    run.windows64 = os::IsWindows64();
    // A borrowed pointer: m_firstAid is declared before m_packages and therefore outlives it.
    run.firstAid = m_firstAid.get();
    // Without required digests, signedDownloads keeps its default value.
    if (model.DigestsRequired())
        run.signedDownloads = model.signedDownloads();
    return run;
}

// Has three outcomes: a key or serial that cannot be read locks updates, an absent key leaves the
// catalogue's trust untouched, and a readable key is handed over with its serial.
void LauncherController::trustUpdatesSignedWithPackedKey() {
    const auto key = m_appendedConfig.ReadUpdateKey();
    // The serial is read only when a key is present. With no key a successful 0 takes its place,
    // so the test below fails only on a real read error and the absent key is handled further
    // down.
    const auto serial = key && *key ? m_appendedConfig.ReadUpdateSerial() : base::Result<qint64>(0);
    if (!key || !serial) {
        // Whether a key is packed cannot be told: nothing is taken that only a key could vouch for.
        WriteLog(QStringLiteral("读取更新公钥失败 %1: 不接受更新、客户端包和登陆器更新")
                     .arg(key ? serial.error() : key.error()));
        catalogue::UpdateTrust locked;
        locked.keyUnreadable = true;
        m_catalogue.trustUpdatesSignedWith(locked);
        return;
    }
    if (!*key)
        return;
    WriteLog(QStringLiteral("更新公钥 %1, 最低 Serial %2")
                 .arg(QString::fromLatin1((*key)->toBase64()))
                 .arg(*serial));
    // The Serial the player's launcher accepted last is read from the settings
    // at each load of the mod information; the packed floor holds whatever they say.
    catalogue::UpdateTrust trust;
    // The first dereference opens the read's result, the second the key that may be absent; both
    // were checked above.
    trust.publicKey = **key;
    trust.packedSerial = *serial;
    m_catalogue.trustUpdatesSignedWith(trust);
}

// Falls back to the title given at construction when the configuration cannot be read.
QString LauncherController::Title() const {
    const auto info = m_appendedConfig.ReadExeInfo();
    return info ? info->sTitle : m_env.title;
}

// The form must not be null, since the button group is built from a reference to it. Has to run
// before Open and before the skin is bound to the controls.
void LauncherController::setMainForm(ui::TMainForm* mainForm) {
    m_mainForm = mainForm;
    m_prompts.setParent(mainForm);
    m_status.setMainForm(mainForm);
    m_controls.setMainForm(mainForm);
    // This class owns the group and the three users below get plain pointers. A second call
    // destroys the old group, so a new user of the buttons has to be handed the new one here as
    // well.
    m_buttons = std::make_unique<ui::AccountButtonGroup>(*mainForm);
    m_gate.setAccountButtons(m_buttons.get());
    m_startup.setAccountButtons(m_buttons.get());
    m_actions.setAccountButtons(m_buttons.get());
}

// Null detaches the dialogs from both users, which must happen before the dialogs are destroyed.
void LauncherController::setDialogs(ui::LauncherDialogs* dialogs) {
    m_actions.setDialogs(dialogs);
    m_gate.setAccountDialogs(dialogs);
}

// Expects the skin's edits to be bound already; without an account edit nothing is filled in.
void LauncherController::Open() {
    m_startTimer.start();
    ui::TuIDEdit* account = m_controls.accountEdit();
    // With no saved account the password edit is left alone too, even if the sign-in state holds a
    // password.
    if (account && !m_local.SavedAccount.isEmpty()) {
        account->setHelpText(QString());
        account->setText(m_local.SavedAccount);
        if (ui::TuPWEdit* password = m_controls.passwordEdit())
            password->setText(platform::signInState().Password);
    }
}

void LauncherController::reapEndedClients() {
    // reap runs first, so the count is the one after removal. With MaxClient at 2, falling from 2
    // clients to 1 shows the main window, while falling from 3 to 2 does not.
    if (m_runningClients.reap() > 0 && m_runningClients.count() < m_catalogue.model().MaxClient &&
        m_mainForm)
        m_mainForm->show();
}

void LauncherController::deferredConnection() {
    // Taking the request uses it up, so one request gives one connection. While closing, it is not
    // taken at all.
    if (m_closing || !m_catalogue.takeConnectionRequest())
        return;
    ui::TuTreeView* tree = m_controls.serverTree();
    m_gate.ConnectServer(tree ? tree->nodeOf(tree->currentItem()) : nullptr);
}

void LauncherController::bringForward() {
    WriteLog(QStringLiteral("ActivatePreviousInstance"));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Qt counts a minimised window as visible, so this skips hidden windows and still restores
        // minimised ones.
        if (!window->isVisible())
            continue;
        // Clears only the minimised bit; a maximised window stays maximised.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
    }
    // Raised once more after the loop, whose window order is not fixed, so that the main window
    // ends up on top.
    if (m_mainForm) {
        m_mainForm->raise();
        m_mainForm->activateWindow();
    }
}

void LauncherController::endLauncher() {
    if (m_closing)
        return;
    // Set before the calls below, so that a nested call to endLauncher returns at the check and
    // quitRequested is emitted once.
    m_closing = true;
    WriteLog(QStringLiteral("结束登陆器"));
    m_prompts.silence();
    m_thirdLogin.stopPoll();
    m_catalogue.abandon();
    Q_EMIT quitRequested();
}

catalogue::IServerTree* LauncherController::serverTree() {
    return m_controls.serverTree();
}

catalogue::IWebPage* LauncherController::webPage() {
    return m_controls.webBrowser();
}

// Passed to the gate, which holds the same button group since setMainForm, instead of switching
// m_buttons here.
void LauncherController::EnableAccountButtons(bool enable) {
    m_gate.EnableAccountButtons(enable);
}

} // namespace app
