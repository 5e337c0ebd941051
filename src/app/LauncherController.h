#pragma once

#include "app/LauncherEnvironment.h"
#include "app/MessageBoxPrompts.h"
#include "app/PlayerActions.h"
#include "app/RunningClients.h"
#include "app/SkinControls.h"
#include "app/StartupSequence.h"
#include "app/StatusPanel.h"
#include "catalogue/CatalogueRetrieval.h"
#include "catalogue/CatalogueView.h"
#include "catalogue/ServerConfiguration.h"
#include "config/AppendedConfig.h"
#include "config/BuildSettings.h"
#include "config/KeyRing.h"
#include "gate/AddressCache.h"
#include "gate/GateLink.h"
#include "gate/MessageCoder.h"
#include "gate/SixBitCodec.h"
#include "launch/GameStart.h"
#include "localsettings/LocalSettings.h"
#include "net/HttpClient.h"
#include "os/RegistryRecord.h"
#include "platform/AccountServices.h"
#include "platform/PlatformClient.h"
#include "platform/SignIn.h"
#include "platform/ThirdLogin.h"
#include "ui/AccountButtonGroup.h"
#include "ui/MainForm.h"
#include "update/OnDemandItems.h"
#include "update/PackageDownloader.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace sys {
class FirstAid;
}

namespace app {

// The launcher's controller: owns the session's subsystems and wires them to
// the status panel, the skin's controls, the player's actions and the
// start-up check.
class LauncherController : public QObject, public catalogue::ICatalogueView {
    Q_OBJECT
public:
    using Environment = LauncherEnvironment;

    LauncherController(const config::BuildSettings& settings, Environment environment,
                       QObject* parent = nullptr);
    ~LauncherController() override;

    // The launcher title, read afresh from the appended configuration.
    QString Title() const;
    bool CheckVer() const { return m_startup.checking(); }
    ui::TMainForm* MainForm() const { return m_mainForm; }
    void setMainForm(ui::TMainForm* mainForm);
    // The dialogs the player's actions open; null before the windows exist.
    void setDialogs(ui::LauncherDialogs* dialogs);

    void Open();
    void StartupCheck() { m_startup.run(); }

    // The backdrop's timer: ended clients are forgotten, a deferred connection made.
    void reapEndedClients();
    void deferredConnection();
    // A later launcher of this title asked this one to come forward.
    void bringForward();

    // ICatalogueView
    catalogue::IServerTree* serverTree() override;
    catalogue::IWebPage* webPage() override;
    void EnableAccountButtons(bool enable) override;

    StatusPanel& status() { return m_status; }
    SkinControls& controls() { return m_controls; }
    PlayerActions& actions() { return m_actions; }
    localsettings::LocalSettings& localSettings() { return m_local; }
    runlog::IPromptSink& prompts() { return m_prompts; }
    os::RegistryRecord& registry() { return m_registry; }
    const config::OperatorConfiguration& exeInfo() const { return m_exeInfo; }
    gate::GateLink& gateLink() { return m_gate; }
    platform::PlatformClient& platformClient() { return m_platform; }
    const update::OnDemandItems& onDemandItems() const { return m_onDemandItems; }

Q_SIGNALS:
    // The launcher is to end: the message loop should stop.
    void quitRequested();

private:
    void endLauncher();
    // A launcher packed with the operator's update key takes only updates signed
    // with it, and one whose key cannot be read takes none.
    void trustUpdatesSignedWithPackedKey();
    update::DownloadEnvironment packageEnvironment() const;
    void wireControls();

    const config::BuildSettings& m_settings;
    const config::KeyRing m_keys;
    Environment m_env;
    mutable config::AppendedConfig m_appendedConfig;
    gate::AddressCache m_addressCache;
    localsettings::LocalSettings m_local;
    config::OperatorConfiguration m_exeInfo;
    gate::SixBitCodec m_codec;
    gate::MessageCoder m_coder;
    os::RegistryRecord m_registry;
    MessageBoxPrompts m_prompts;
    RunningClients m_runningClients;
    StatusPanel m_status;
    bool m_closing = false;
    SkinControls m_controls;

    QPointer<ui::TMainForm> m_mainForm;
    QTimer m_startTimer;
    update::OnDemandItems m_onDemandItems;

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
    std::unique_ptr<ui::AccountButtonGroup> m_buttons;

    // Last, so the downloader's worker stops before what it uses goes away.
    std::unique_ptr<runlog::IPromptSink> m_workerPrompts;
    std::unique_ptr<sys::FirstAid> m_firstAid;
    update::PackageDownloader m_packages;
    StartupSequence m_startup;
    PlayerActions m_actions;
};

} // namespace app
