/*
 * Declares a reusable password recovery dialog: it checks seven fields on submission, starts the
 * operation through a borrowed interface that must outlive it, and clears its fields and
 * re-enables its buttons whenever it finishes.
 */
#pragma once

#include "ui/dialogs/AccountOperations.h"
#include "ui/dialogs/LauncherDialog.h"

namespace ui {

// Recovering a password through the login gate.
class TfrmGetBackPwd : public LauncherDialog {
public:
    TfrmGetBackPwd(IAccountOperations& operations, runlog::IPromptSink& prompts, QWidget* parent);

    QPushButton* submitButton() const { return btnOK; }

protected:
    void done(int result) override;

private:
    void submitClicked();

    IAccountOperations& m_operations;
    QLineEdit* edtID;
    QLineEdit* edBtd;
    QLineEdit* edQ1;
    QLineEdit* edA1;
    QLineEdit* edQ2;
    QLineEdit* edA2;
    QLineEdit* edPwd;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

} // namespace ui
