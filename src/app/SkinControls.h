#pragma once

#include "catalogue/CatalogueView.h"
#include "launch/GameStart.h"
#include "localsettings/LocalSettings.h"
#include "ui/CheckImageButton.h"
#include "ui/Edits.h"
#include "ui/Lists.h"
#include "ui/OtherControls.h"
#include "ui/SkinBinding.h"
#include "ui/WebBrowser.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace app {

class StatusPanel;

// The controls of the operator's skin that the launcher works with, as the
// skin binding hands them over; the player's input on them is passed on as
// signals.
class SkinControls : public QObject,
                     public ui::ISkinBindingTarget,
                     public launch::IAccountInputs,
                     public localsettings::IResolutionComboboxes {
    Q_OBJECT
public:
    // `treeLocked` says when the server tree must not follow the player.
    SkinControls(StatusPanel& status, std::function<bool()> treeLocked);

    void setMainForm(ui::TMainForm* mainForm) { m_form = mainForm; }

    ui::TuTreeView* serverTree() const { return m_tree; }
    ui::TuWebBrowser* webBrowser() const { return m_browser; }
    ui::TuIDEdit* accountEdit() const { return m_account; }
    ui::TuPWEdit* passwordEdit() const { return m_password; }
    ui::TuResolutionCombobox* resolutionCombobox() const { return m_resolution; }
    ui::TuPhoneBtn* phoneButton() const { return m_phone; }
    // The sign-in mode switch is present and checked.
    bool passwordSignInChosen() const;
    const QString& contactPage() const { return m_contactPage; }

    // ISkinBindingTarget
    void bindWebBrowser(ui::TuWebBrowser* browser) override;
    void bindPageAddress(ui::LinkKind kind, const QString& url) override;
    void bindProgressBars(ui::TuProgressBar* current, ui::TuProgressBar* overall) override;
    void bindTreeView(ui::TuTreeView* tree) override;
    void bindResolutionCombobox(ui::TuResolutionCombobox* combobox) override;
    void bindEdits(ui::TuIDEdit* account, ui::TuPWEdit* password) override;
    void bindPhoneBtn(ui::TuPhoneBtn* button) override;
    void bindLoginExchange(ui::TLoginExchange* exchange) override;

    // IAccountInputs
    QString accountText() const override;
    QString passwordText() const override;

    // IResolutionComboboxes
    int componentCount() const override;
    QList<localsettings::IResolutionCombobox*> resolutionComboboxes() const override;

Q_SIGNALS:
    void serverTreePressed(ui::TuTreeView* tree, const QPoint& position);
    void serverTreeKeyChosen(catalogue::ITreeNode* node);
    void resolutionChosen(ui::TuResolutionCombobox* combobox);
    void phoneButtonBound(ui::TuPhoneBtn* button);
    void phoneButtonPressed();
    // The sign-in mode switch is known; the phone button follows its state.
    void signInModeBound();

private:
    StatusPanel& m_status;
    std::function<bool()> m_treeLocked;
    QPointer<ui::TMainForm> m_form;
    QPointer<ui::TuTreeView> m_tree;
    QPointer<ui::TuWebBrowser> m_browser;
    QPointer<ui::TuIDEdit> m_account;
    QPointer<ui::TuPWEdit> m_password;
    QPointer<ui::TuResolutionCombobox> m_resolution;
    QPointer<ui::TuPhoneBtn> m_phone;
    QPointer<ui::TLoginExchange> m_exchange;
    QString m_contactPage;
};

} // namespace app
