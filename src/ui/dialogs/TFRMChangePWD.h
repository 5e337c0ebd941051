#pragma once

#include "ui/dialogs/AccountOperations.h"
#include "ui/dialogs/LauncherDialog.h"

namespace ui {

// Changing the password of an account on the account platform.
class TFRMChangePWD : public LauncherDialog {
public:
    TFRMChangePWD(IAccountOperations& operations, runlog::IPromptSink& prompts, QWidget* parent);

    QPushButton* submitButton() const { return btnOK; }

protected:
    void done(int result) override;

private:
    void submitClicked();

    IAccountOperations& m_operations;
    QLineEdit* edtID;
    QLineEdit* edtOld;
    QLineEdit* edtNew;
    QLineEdit* edtNew1;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

} // namespace ui
