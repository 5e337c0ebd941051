#pragma once

#include "app/AccountButtonGroup.h"
#include "app/MessageBoxPrompts.h"
#include "app/RunningClients.h"
#include "catalogue/CatalogueRetrieval.h"
#include "catalogue/CatalogueView.h"
#include "catalogue/ServerInfo.h"
#include "config/AppendedConfig.h"
#include "config/BuildSettings.h"
#include "config/KeyRing.h"
#include "gate/GateLink.h"
#include "gate/MessageCoder.h"
#include "gate/ServerConnectList.h"
#include "gate/SixBitCodec.h"
#include "launch/GameFolder.h"
#include "launch/GameStart.h"
#include "localsettings/LocalSettings.h"
#include "net/HttpClient.h"
#include "os/RegistryRecord.h"
#include "platform/AccountServices.h"
#include "platform/PlatformClient.h"
#include "platform/SignIn.h"
#include "platform/ThirdLogin.h"
#include "runlog/Print.h"
#include "ui/IuApplication.h"
#include "ui/SkinBinding.h"
#include "ui/dialogs/AccountOperations.h"
#include "update/DownloadView.h"
#include "update/FileDownManager.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace sys {
class FirstAid;
}
namespace update {
class TDownManager;
}

namespace ui {
class TuProgressBar;
class TuInfLable;
class TuTreeView;
class TuWebBrowser;
class TuResolutionCombobox;
class TuServerCombobox;
class TuIDEdit;
class TuPWEdit;
class TuPhoneBtn;
class TLoginExchange;
class LauncherDialogs;
} // namespace ui

namespace app {

// The launcher's controller: owns the session, prints the status lines, runs
// the start-up check and hands the player's actions to the subsystems.
class TuClientApp : public QObject,
                    public ui::IuApplication,
                    public ui::ISkinBindingTarget,
                    public catalogue::ICatalogueView,
                    public launch::IAccountInputs,
                    public localsettings::IResolutionComboboxes,
                    public runlog::IPrintSink,
                    public update::IDownloadView,
                    public ui::IAccountOperations {
    Q_OBJECT
public:
    struct Environment {
        QString launcherPath;
        QString title;             // read by the entry from the appended configuration
        QString settingsFolder;    // local settings (and the server list cache without the next)
        QString desktopFolder;     // where the shortcut goes
        QString registryStorePath; // empty: the system's store
        QString cacheFolder = {};  // the server list cache
        QString earlierSettingsFolder = {}; // where earlier versions kept both
    };

    TuClientApp(const config::BuildSettings& settings, Environment environment,
                QObject* parent = nullptr);
    ~TuClientApp() override;

    // The launcher title, read afresh from the appended configuration.
    QString Title() const;
    bool CheckVer() const { return FAtCheckVer; }
    int MaxClient() const { return FServerInfo.MaxClient; }
    catalogue::TServerInfo& ServerInfo() { return FServerInfo; }
    ui::TMainForm* MainForm() const;
    void setMainForm(ui::TMainForm* mainForm);
    ui::TuProgressBar* CurProgressBar() const;
    ui::TuProgressBar* AllProgressBar() const;

    void Open();
    void StartupCheck();
    // Starts the package downloader's client run.
    void DoHttp();
    // True when a new launcher is being swapped in: the launcher ends at once.
    bool UpdateMySelf();
    void Print(const QString& text, runlog::TMessageType type) override;
    void PrintEx(const catalogue::TUpdateItem* item, const QString& text);

    void DoProgress(const catalogue::TUpdateItem* item, qint64 total, qint64 position);
    void DoFileBegin();
    void DoFileEnd();
    void DoBeginUpdateItem(const catalogue::TUpdateItem* item, qint64 total);
    void DoEndUpdateItem(const catalogue::TUpdateItem* item, qint64 total);
    // The configuration's system files, then its background files.
    void UpdateSysFiles();
    void UpdateBgFiles();
    // The update items kept for fetching when needed.
    const update::TFileDownManager& FileDownManager() const { return m_fileDownManager; }

    // The backdrop's timer: ended clients are forgotten, a deferred connection made.
    void reapEndedClients();
    void deferredConnection();
    // A later launcher of this title asked this one to come forward.
    void bringForward();

    // IuApplication
    void StartGame() override;
    void CloseApp() override;
    void ShowNewAccount() override;
    int ShowChangePassword() override;
    int ShowGetBackPassword() override;
    void OpenURL(const QString& url) override;
    void ShowSettings() override;
    void OpenDownload() override;
    void DropResolutionList() override;
    void ShowPhoneRegister() override;
    void SetLoginPasswd() override;
    void LoginQueryQQandWXUrl(int kind) override;
    void Start360() override;

    // IAccountOperations: the dialogs' requests, one at a time like the buttons'
    bool RegisterAccount(const QString& account, const QString& password, const QString& truename,
                         const QString& idCard, const QString& question,
                         const QString& answer) override;
    bool PhoneCodeParam(int nType, const QString& PhoneNumber) override;
    bool PhoneRegAccountParam(const QString& sId, const QString& sCode, const QString& sUserName,
                              const QString& sPasswd2, const QString& truename,
                              const QString& id_card) override;
    bool ChangePasswdParam(const QString& sAccount, const QString& sPasswd1,
                           const QString& sPasswd2, const QString& sCode) override;
    bool RealNameParam(const QString& CardName, const QString& CardId) override;
    void SendGetBackPassWord(const QString& account, const QString& newPassword,
                             const QString& question1, const QString& answer1,
                             const QString& question2, const QString& answer2,
                             const QString& birthday) override;

    // ISkinBindingTarget
    void bindWebBrowser(ui::TuWebBrowser* browser) override;
    void bindPageAddress(int urlKind, const QString& url) override;
    void bindProgressBars(ui::TuProgressBar* current, ui::TuProgressBar* overall) override;
    void bindInfLable(ui::TuInfLable* label) override;
    void bindTreeView(ui::TuTreeView* tree) override;
    void bindServerCombobox(ui::TuServerCombobox* combobox) override;
    void bindResolutionCombobox(ui::TuResolutionCombobox* combobox) override;
    void bindEdits(ui::TuIDEdit* account, ui::TuPWEdit* password) override;
    void bindPhoneBtn(ui::TuPhoneBtn* button) override;
    void bindLoginExchange(ui::TLoginExchange* exchange) override;

    // ICatalogueView
    catalogue::IServerTree* serverTree() override;
    catalogue::IWebPage* webPage() override;
    void EnableAccountButtons(bool enable) override;

    // IAccountInputs
    QString accountText() const override;
    QString passwordText() const override;

    // IDownloadView
    bool HasInfoLabel() const override;
    bool HasBar(update::DownloadBar bar) const override;
    void SetInfoLabel(const QString& text) override;
    void SetInfoLabelColour(runlog::TMessageType colour) override;
    void SetBar(update::DownloadBar bar, qint64 minimum, qint64 position, qint64 maximum) override;
    qint64 BarMaximum(update::DownloadBar bar) const override;
    void SetBarToolTip(update::DownloadBar bar, const QString& text) override;
    void EnableServerTree(bool enabled) override;

    // IResolutionComboboxes
    int componentCount() const override;
    QList<localsettings::IResolutionCombobox*> resolutionComboboxes() const override;

    // The dialogs the Show operations open; null before the windows exist.
    void setDialogs(ui::LauncherDialogs* dialogs);

    localsettings::TLocalSettings& localSettings() { return m_local; }
    runlog::IPromptSink& prompts() { return m_prompts; }
    os::RegistryRecord& registry() { return m_registry; }
    const config::TExecutableStructure& exeInfo() const { return m_exeInfo; }
    gate::GateLink& gateLink() { return m_gate; }
    platform::PlatformClient& platformClient() { return m_platform; }
    const QString& homePage() const { return sHomePage; }

Q_SIGNALS:
    // The launcher is to end: the message loop should stop.
    void quitRequested();

private:
    // Runs one player request; a request while another runs is refused, and
    // the account buttons stay disabled until it ends.
    void runRequest(const char* name, const std::function<void()>& request);
    // The same for a request that answers whether it succeeded; a refused one did not.
    bool requestSucceeded(const char* name, const std::function<bool()>& request);
    void endLauncher();
    // A launcher packed with the operator's update key takes only updates signed with it.
    void trustUpdatesSignedWithPackedKey();
    // Where the windows exist; the sign-in clears itself either way.
    void showIdentityDialog();
    static QColor messageColor(runlog::TMessageType type);
    void showOnInfoLabels(const QString& text, runlog::TMessageType type);
    ui::TuProgressBar* bar(update::DownloadBar which) const;
    // Runs one file set with the overall bar counting `count` items.
    void runFileSet(catalogue::TutDownType type, int count, const QString& closingLine);

    const config::BuildSettings& m_settings;
    const config::KeyRing m_keys;
    Environment m_env;
    mutable config::AppendedConfig m_appendedConfig;
    gate::TServerConnectList m_addressCache;
    localsettings::TLocalSettings m_local;
    config::TExecutableStructure m_exeInfo;
    gate::SixBitCodec m_codec;
    gate::TMessageCoder m_coder;
    os::RegistryRecord m_registry;
    MessageBoxPrompts m_prompts;
    RunningClients m_runningClients;

    bool FAtCheckVer = true;
    QPointer<ui::TMainForm> FMainForm;
    QTimer FTimer;
    catalogue::TServerInfo FServerInfo;
    update::TFileDownManager m_fileDownManager;
    QString m_gameType = QStringLiteral("vq");

    // The UI thread's HTTP client: the platform, the catalogue, the update
    // tools and the self-update share its connections.
    net::HttpClient m_http;
    platform::PlatformClient m_platform;
    platform::ServiceDependencies m_platformDependencies;
    platform::SignIn m_signIn;
    platform::AccountServices m_accountServices;
    platform::ThirdLogin m_thirdLogin;
    gate::GateLink m_gate;
    catalogue::CatalogueRetrieval m_catalogue;
    launch::GameStart m_gameStart;
    std::unique_ptr<launch::GameFolder> m_gameFolder;
    std::unique_ptr<AccountButtonGroup> m_buttons;

    QPointer<ui::TuProgressBar> FTuCurProgressBar;
    QPointer<ui::TuProgressBar> FTuAllProgressBar;
    QPointer<ui::TuTreeView> TreeView;
    QPointer<ui::TuWebBrowser> WebBrowser;
    QPointer<ui::TuIDEdit> EditID;
    QPointer<ui::TuPWEdit> EditPW;
    QPointer<ui::TuResolutionCombobox> ResolutionCombobox;
    QPointer<ui::TuPhoneBtn> PhoneBtn;
    QPointer<ui::TLoginExchange> LoginExchange;
    QString sHomePage, sPayPage, sContactPage;

    ui::LauncherDialogs* m_dialogs = nullptr;
    bool m_requestRunning = false;
    bool m_closing = false;

    // The status labels' text and colour, which the downloader's timer keeps.
    QString m_labelText;
    runlog::TMessageType m_labelColour = runlog::mtNormal;
    // The downloader holds the server tree during a run.
    bool m_serverTreeHeld = false;
    // Last, so the downloader's worker stops before what it uses goes away.
    std::unique_ptr<runlog::IPromptSink> m_workerPrompts;
    std::unique_ptr<sys::FirstAid> m_firstAid;
    std::unique_ptr<update::TDownManager> m_downloads;
};

} // namespace app
