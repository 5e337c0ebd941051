/*
 * Holds the launcher's dialogs and shows them over the main window. Registration by account or
 * phone opens modeless through showModeless(), while the others run modally with exec() and block
 * their caller until closed. The close and enable methods let an outside reply act on a dialog
 * that may be open at the time. The dialogs are held by QPointer, which turns null when one is
 * destroyed, so each use tests the pointer first.
 */
#include "ui/dialogs/LauncherDialogs.h"

#include "ui/dialogs/ResolutionChoices.h"
#include "ui/dialogs/TFrmRealName.h"

#include <QPushButton>

namespace ui {

// The dependencies are mostly references, so what they refer to must outlive this object. Each
// dialog is given the main window as its parent.
LauncherDialogs::LauncherDialogs(Dependencies dependencies) : m_deps(std::move(dependencies)) {
    QWidget* main = &m_deps.mainWindow;
    m_changePassword = new TFRMChangePWD(m_deps.operations, m_deps.prompts, main);
    m_settings = new TFrmSetting(m_deps.settings, resolutionItems(displayModesOrScreenSize()),
                                 m_deps.prompts, main);
    m_newAccount = new TFrmNewAccount(m_deps.operations, m_deps.prompts, main);
    m_getBackPassword = new TfrmGetBackPwd(m_deps.operations, m_deps.prompts, main);
    m_selPath = new TFrmSelPath(m_deps.selPath, m_deps.prompts, main);
    m_phoneRegister = new TFrmPhoneRegAccount(m_deps.operations, m_deps.prompts, main);
    // The settings dialog opens the path dialog through this callback. It captures `this`, so it
    // must not be called after this object is gone.
    m_settings->onHomePath = [this] {
        if (!m_selPath)
            return;
        m_selPath->placeOver(m_deps.mainWindow);
        m_selPath->exec();
    };
}

void LauncherDialogs::showModeless(LauncherDialog* dialog) {
    if (!dialog)
        return;
    dialog->placeOver(m_deps.mainWindow);
    // show() does nothing for a dialog that is already open, so raise() and activateWindow() are
    // what bring it forward on a second request.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void LauncherDialogs::ShowNewAccount() {
    if (!m_newAccount)
        return;
    // Enables both buttons again before the dialog is shown.
    m_newAccount->Initializa();
    showModeless(m_newAccount);
}

int LauncherDialogs::ShowChangePassword() {
    if (!m_changePassword)
        return QDialog::Rejected;
    m_changePassword->placeOver(m_deps.mainWindow);
    return m_changePassword->exec();
}

int LauncherDialogs::ShowGetBackPassword() {
    if (!m_getBackPassword)
        return QDialog::Rejected;
    m_getBackPassword->placeOver(m_deps.mainWindow);
    return m_getBackPassword->exec();
}

bool LauncherDialogs::ShowSettings() {
    if (!m_settings)
        return false;
    m_settings->placeOver(m_deps.mainWindow);
    // The configuration is loaded on each opening, before exec() blocks, so the reused dialog does
    // not start from what an earlier showing left.
    m_settings->LoadConfig();
    return m_settings->exec() == QDialog::Accepted;
}

void LauncherDialogs::ShowPhoneRegister() {
    showModeless(m_phoneRegister);
}

void LauncherDialogs::ShowRealName() {
    // Lives on the stack although it has a parent: its destructor takes it off the main window's
    // list of children, so it is not deleted twice.
    TFrmRealName dialog(m_deps.operations, m_deps.prompts, m_deps.signIn, &m_deps.mainWindow);
    dialog.placeOver(m_deps.mainWindow);
    dialog.exec();
}

void LauncherDialogs::raiseVisible() {
    // The explicit element type converts the differently typed QPointers to plain QWidget
    // pointers, null for a destroyed dialog.
    for (QWidget* dialog : std::initializer_list<QWidget*>{
             m_changePassword, m_newAccount, m_settings, m_phoneRegister, m_getBackPassword})
        if (dialog && dialog->isVisible())
            dialog->raise();
}

// Closing a visible dialog runs QDialog's reject() and so its done(), which empties the boxes and
// enables the buttons again.
void LauncherDialogs::closeNewAccount() {
    if (m_newAccount)
        m_newAccount->close();
}

// Leaves the dialog open with its entries, so the player can press OK again.
void LauncherDialogs::enableNewAccountOk() {
    if (m_newAccount)
        m_newAccount->okButton()->setEnabled(true);
}

void LauncherDialogs::closeChangePassword() {
    if (m_changePassword)
        m_changePassword->close();
}

void LauncherDialogs::enableChangePasswordSubmit() {
    if (m_changePassword)
        m_changePassword->submitButton()->setEnabled(true);
}

void LauncherDialogs::closeGetBackPassword() {
    if (m_getBackPassword)
        m_getBackPassword->close();
}

void LauncherDialogs::enableGetBackPasswordSubmit() {
    if (m_getBackPassword)
        m_getBackPassword->submitButton()->setEnabled(true);
}

} // namespace ui
