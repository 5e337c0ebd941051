#pragma once

#include "app/MessageBoxPrompts.h"
#include "catalogue/ServerConfiguration.h"
#include "gate/GateLink.h"
#include "launch/GameStart.h"
#include "localsettings/LocalSettings.h"
#include "platform/AccountServices.h"
#include "platform/SignIn.h"
#include "platform/ThirdLogin.h"
#include "ui/IuApplication.h"
#include "ui/dialogs/AccountOperations.h"
#include "update/PackageDownloader.h"

#include <functional>

namespace ui {
class AccountButtonGroup;
class LauncherDialogs;
} // namespace ui

namespace app {

class SkinControls;
class StartupSequence;

// What the player asks of the launcher through its buttons and dialogs. One
// request runs at a time: a press while another runs is refused, and the
// account buttons stay disabled until it ends.
class PlayerActions : public ui::IuApplication, public ui::IAccountOperations {
public:
    struct Dependencies {
        gate::GateLink& gate;
        launch::GameStart& gameStart;
        platform::SignIn& signIn;
        platform::AccountServices& accountServices;
        platform::ThirdLogin& thirdLogin;
        update::PackageDownloader& packages;
        const catalogue::ServerConfiguration& serverInfo;
        localsettings::LocalSettings& local;
        MessageBoxPrompts& prompts;
        const SkinControls& controls;
        const StartupSequence& startup;
    };
    PlayerActions(Dependencies dependencies, std::function<bool()> closing,
                  std::function<void()> endLauncher);

    void setAccountButtons(ui::AccountButtonGroup* buttons) { m_buttons = buttons; }
    // The dialogs the Show operations open; null before the windows exist.
    void setDialogs(ui::LauncherDialogs* dialogs) { m_dialogs = dialogs; }
    void showIdentityDialog();
    void sendPhoneCode();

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

    // IAccountOperations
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
    void RecoverPassword() override;

private:
    void runRequest(const char* name, const std::function<void()>& request);
    // The same for a request that answers whether it succeeded; a refused one did not.
    bool requestSucceeded(const char* name, const std::function<bool()>& request);

    Dependencies m_deps;
    std::function<bool()> m_closing;
    std::function<void()> m_endLauncher;
    ui::AccountButtonGroup* m_buttons = nullptr;
    ui::LauncherDialogs* m_dialogs = nullptr;
    bool m_requestRunning = false;
};

} // namespace app
