/*
 * Registers an ordinary account from a name and a password typed twice. OK runs checkNewAccount()
 * and then makes the request, closing the dialog only on success. The form sits on a tab page,
 * with the buttons below the tabs. Initializa() enables the buttons and serves both the opening
 * and the closing of this reused dialog.
 */
#include "ui/dialogs/TFrmNewAccount.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <tuple>

namespace ui {

TFrmNewAccount::TFrmNewAccount(IAccountOperations& operations, runlog::IPromptSink& prompts,
                               QWidget* parent)
    : LauncherDialog(prompts, parent), m_operations(operations) {
    setObjectName(QStringLiteral("TFrmNewAccount"));
    setWindowTitle(QStringLiteral("注册新帐号"));
    // Set before the dialog is ever shown, because changing window flags hides a visible widget.
    setWindowFlag(Qt::WindowStaysOnTopHint);

    auto* pages = new QTabWidget(this);
    // Has no parent until addTab() hands it to the tab widget, which then owns it with its form.
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    edID = addField(*form, "edID", QStringLiteral("帐号:"), 20);
    edPwd = addField(*form, "edPwd", QStringLiteral("密码:"), 10, true);
    auto* note = new QLabel(QStringLiteral("最大长度10"), page);
    note->setStyleSheet(QStringLiteral("color: grey"));
    form->addRow(QString(), note);
    edPwd1 = addField(*form, "edPwd1", QStringLiteral("确认密码:"), 10, true);
    pages->addTab(page, QStringLiteral("普通账号"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    std::tie(sbOK, sbCancel) = addButtons(*layout, QStringLiteral("确定"), "sbOK", "sbCancel");
    connect(sbOK, &QPushButton::clicked, this, &TFrmNewAccount::okClicked);
}

void TFrmNewAccount::Initializa() {
    sbOK->setEnabled(true);
    sbCancel->setEnabled(true);
}

void TFrmNewAccount::okClicked() {
    if (const InputCheck refusal = checkNewAccount(edID->text(), edPwd->text(), edPwd1->text())) {
        refuse(*refusal);
        return;
    }
    // The button waits for the platform's answer, so a second press sends nothing.
    sbOK->setEnabled(false);
    // The four empty arguments are the real name, ID card, question and answer, which this form
    // does not ask for.
    const bool registered =
        m_operations.RegisterAccount(edID->text(), edPwd->text(), {}, {}, {}, {});
    // Enabled on either outcome. After a failure the dialog stays open with its entries, ready for
    // another try.
    sbOK->setEnabled(true);
    if (registered)
        accept();
}

// Reached from both accept() and reject(), so no account name or password is left in the boxes at
// the next opening.
void TFrmNewAccount::done(int result) {
    edID->clear();
    edPwd->clear();
    edPwd1->clear();
    Initializa();
    LauncherDialog::done(result);
}

} // namespace ui
