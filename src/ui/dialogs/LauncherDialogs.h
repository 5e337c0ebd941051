#pragma once

#include "gate/AccountControls.h"
#include "localsettings/LocalSettings.h"
#include "platform/SignInState.h"
#include "ui/dialogs/AccountOperations.h"
#include "ui/dialogs/TFRMChangePWD.h"
#include "ui/dialogs/TFrmNewAccount.h"
#include "ui/dialogs/TFrmPhoneRegAccount.h"
#include "ui/dialogs/TFrmSelPath.h"
#include "ui/dialogs/TFrmSetting.h"
#include "ui/dialogs/TfrmGetBackPwd.h"

#include <QPointer>

namespace ui {

// The launcher's dialogs over the main window: made once in their order and
// reused, placed over the main window before each showing, closed or opened
// again by the gate's replies.
class LauncherDialogs : public gate::IAccountDialogs {
public:
    struct Dependencies {
        QWidget& mainWindow;
        IAccountOperations& operations;
        runlog::IPromptSink& prompts;
        localsettings::LocalSettings& settings;
        platform::SignInState& signIn;
        TFrmSelPath::Inputs selPath;
    };
    explicit LauncherDialogs(Dependencies dependencies);

    void ShowNewAccount();
    int ShowChangePassword();
    int ShowGetBackPassword();
    // True when the player closed it with OK.
    bool ShowSettings();
    void ShowPhoneRegister();
    // Modal, made for this use; the sign-in is cleared when it goes.
    void ShowRealName();
    // The open dialogs in front of the main window again.
    void raiseVisible();

    void closeNewAccount() override;
    void enableNewAccountOk() override;
    void closeChangePassword() override;
    void enableChangePasswordSubmit() override;
    void closeGetBackPassword() override;
    void enableGetBackPasswordSubmit() override;

    TFRMChangePWD* changePassword() const { return m_changePassword; }
    TFrmSetting* settings() const { return m_settings; }
    TFrmNewAccount* newAccount() const { return m_newAccount; }
    TfrmGetBackPwd* getBackPassword() const { return m_getBackPassword; }
    TFrmSelPath* selPath() const { return m_selPath; }
    TFrmPhoneRegAccount* phoneRegister() const { return m_phoneRegister; }

private:
    void showModeless(LauncherDialog* dialog);

    Dependencies m_deps;
    QPointer<TFRMChangePWD> m_changePassword;
    QPointer<TFrmSetting> m_settings;
    QPointer<TFrmNewAccount> m_newAccount;
    QPointer<TfrmGetBackPwd> m_getBackPassword;
    QPointer<TFrmSelPath> m_selPath;
    QPointer<TFrmPhoneRegAccount> m_phoneRegister;
};

} // namespace ui
