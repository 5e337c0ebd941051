/*
 * Gathers an account, birthday, two questions with answers and a new password, checks them
 * together and starts the recovery through m_operations. Submitting does not close the dialog;
 * done() resets it for the next use.
 */
#include "ui/dialogs/TfrmGetBackPwd.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

namespace ui {

TfrmGetBackPwd::TfrmGetBackPwd(IAccountOperations& operations, runlog::IPromptSink& prompts,
                               QWidget* parent)
    : LauncherDialog(prompts, parent), m_operations(operations) {
    setObjectName(QStringLiteral("TfrmGetBackPwd"));
    setWindowTitle(QStringLiteral("找回密码"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtID = addField(*form, "edtID", QStringLiteral("帐号"));
    edBtd = addField(*form, "edBtd", QStringLiteral("生日"));
    edQ1 = addField(*form, "edQ1", QStringLiteral("问题一"));
    edA1 = addField(*form, "edA1", QStringLiteral("答案一"));
    edQ2 = addField(*form, "edQ2", QStringLiteral("问题二"));
    edA2 = addField(*form, "edA2", QStringLiteral("答案二"));
    edPwd = addField(*form, "edPwd", QStringLiteral("新的密码"));
    layout->addLayout(form);
    std::tie(btnOK, btnCancel) = addButtons(*layout, QStringLiteral("提交"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmGetBackPwd::submitClicked);
}

void TfrmGetBackPwd::submitClicked() {
    // A refusal is reported and ends the attempt before m_operations is called, leaving the
    // entries in place for correction.
    if (const InputCheck refusal =
            checkPasswordRecovery({edtID->text(), edBtd->text(), edQ1->text(), edA1->text(),
                                   edQ2->text(), edA2->text(), edPwd->text()})) {
        refuse(*refusal);
        return;
    }
    m_operations.RecoverPassword();
}

// Runs on cancel as well as acceptance, so neither answers nor the password remain when the same
// object is shown again. Both buttons are enabled again in case they were disabled meanwhile.
void TfrmGetBackPwd::done(int result) {
    for (QLineEdit* box : {edtID, edBtd, edQ1, edA1, edQ2, edA2, edPwd})
        box->clear();
    btnOK->setEnabled(true);
    btnCancel->setEnabled(true);
    LauncherDialog::done(result);
}

} // namespace ui
