#pragma once

#include "platform/SignInState.h"
#include "ui/dialogs/AccountOperations.h"
#include "ui/dialogs/LauncherDialog.h"

namespace ui {

// Identity verification of a signed-in account that is not yet verified.
// Made for one use; when it goes, the sign-in goes with it, so the player
// signs in again.
class TFrmRealName : public LauncherDialog {
public:
    TFrmRealName(IAccountOperations& operations, runlog::IPromptSink& prompts,
                 platform::SignInState& signIn, QWidget* parent);
    ~TFrmRealName() override;

private:
    void confirmClicked();

    IAccountOperations& m_operations;
    platform::SignInState& m_signIn;
    QLineEdit* editCardName;
    QLineEdit* EditCardId;
};

} // namespace ui
