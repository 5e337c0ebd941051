#pragma once

#include "ui/dialogs/AccountOperations.h"
#include "ui/dialogs/LauncherDialog.h"

namespace ui {

// Ordinary registration of an account on the account platform.
class TFrmNewAccount : public LauncherDialog {
public:
    TFrmNewAccount(IAccountOperations& operations, runlog::IPromptSink& prompts, QWidget* parent);

    // Ready for a new registration: both buttons usable.
    void Initializa();
    QPushButton* okButton() const { return sbOK; }

protected:
    void done(int result) override;

private:
    void okClicked();

    IAccountOperations& m_operations;
    QLineEdit* edID;
    QLineEdit* edPwd;
    QLineEdit* edPwd1;
    QPushButton* sbOK;
    QPushButton* sbCancel;
};

} // namespace ui
