/*
 * Collects an account, its old password and a new one typed twice, and asks for the change through
 * IAccountOperations. A press of submit is checked first, and only input that passes reaches the
 * request. The submit button is disabled around the request, and done() restores the dialog for
 * its next use, since the same object is shown again.
 */
#include "ui/dialogs/TFRMChangePWD.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

namespace ui {

TFRMChangePWD::TFRMChangePWD(IAccountOperations& operations, runlog::IPromptSink& prompts,
                             QWidget* parent)
    : LauncherDialog(prompts, parent), m_operations(operations) {
    setObjectName(QStringLiteral("TFRMChangePWD"));
    setWindowTitle(QStringLiteral("修改密码"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtID = addField(*form, "edtID", QStringLiteral("帐号"));
    edtOld = addField(*form, "edtOld", QStringLiteral("旧密码"), 10, true);
    edtNew = addField(*form, "edtNew", QStringLiteral("新密码"), 10, true);
    edtNew1 = addField(*form, "edtNew1", QStringLiteral("确认新密码"), 10, true);
    layout->addLayout(form);
    std::tie(btnOK, btnCancel) = addButtons(*layout, QStringLiteral("提交"));
    // Connecting by member pointer works without Q_OBJECT, which this class does not declare.
    connect(btnOK, &QPushButton::clicked, this, &TFRMChangePWD::submitClicked);
}

void TFRMChangePWD::submitClicked() {
    if (const InputCheck refusal =
            checkPasswordChange({edtID->text(), edtOld->text(), edtNew->text(), edtNew1->text()})) {
        refuse(*refusal);
        return;
    }
    // After a refusal the button stays disabled until the dialog is closed.
    btnOK->setEnabled(false);
    // The argument order differs from the check above: new password and confirmation come first,
    // and the old password goes last, as `sCode`.
    if (!m_operations.ChangePasswdParam(edtID->text(), edtNew->text(), edtNew1->text(),
                                        edtOld->text()))
        return;
    btnOK->setEnabled(true);
    inform(QStringLiteral("密码修改成功"), QStringLiteral("提示"));
    accept();
}

// Both accept() and reject() end here, so the passwords are cleared however the dialog closes.
void TFRMChangePWD::done(int result) {
    for (QLineEdit* box : {edtID, edtOld, edtNew, edtNew1})
        box->clear();
    btnOK->setEnabled(true);
    btnCancel->setEnabled(true);
    LauncherDialog::done(result);
}

} // namespace ui
