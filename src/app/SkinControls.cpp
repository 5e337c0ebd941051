/*
 * Remembers the skin's controls as the binding hands them over and turns their input into signals
 * for the rest of the launcher. The controls are held in guarded pointers, so one that was never
 * bound or has been destroyed reads as null, and the text getters then answer with an empty
 * string. Progress bars are not kept here but go on to the status panel.
 */
#include "app/SkinControls.h"

#include "app/StatusPanel.h"
#include "ui/CheckImageButton.h"
#include "ui/Edits.h"
#include "ui/Lists.h"
#include "ui/OtherControls.h"
#include "ui/URLButton.h"
#include "ui/WebBrowser.h"

namespace app {

SkinControls::SkinControls(StatusPanel& status, std::function<bool()> treeLocked)
    : m_status(status), m_treeLocked(std::move(treeLocked)) {}

// A skin without the switch counts as not having chosen password sign-in.
bool SkinControls::passwordSignInChosen() const {
    return m_exchange && m_exchange->Check;
}

void SkinControls::bindWebBrowser(ui::TuWebBrowser* browser) {
    m_browser = browser;
}

void SkinControls::bindPageAddress(ui::LinkKind kind, const QString& url) {
    // Only the contact page is opened by the launcher itself.
    if (kind == ui::LinkKind::ContactPage)
        m_contactPage = url;
}

void SkinControls::bindProgressBars(ui::TuProgressBar* current, ui::TuProgressBar* overall) {
    m_status.bindBars(current, overall);
}

void SkinControls::bindTreeView(ui::TuTreeView* tree) {
    m_tree = tree;
    // The lock callback is handed to the tree, so it must be set before the tree is bound.
    tree->setSelectionLock(m_treeLocked);
    connect(tree, &ui::TuTreeView::mousePressed, this,
            [this, tree](const QPoint& position) { Q_EMIT serverTreePressed(tree, position); });
    connect(tree, &ui::TuTreeView::chosenByKeyboard, this, &SkinControls::serverTreeKeyChosen);
}

void SkinControls::bindResolutionCombobox(ui::TuResolutionCombobox* combobox) {
    m_resolution = combobox;
    // Only the player's choice counts; filling the list changes the index too.
    connect(combobox, &QComboBox::activated, this,
            [this, combobox] { Q_EMIT resolutionChosen(combobox); });
}

void SkinControls::bindEdits(ui::TuIDEdit* account, ui::TuPWEdit* password) {
    m_account = account;
    m_password = password;
}

void SkinControls::bindPhoneBtn(ui::TuPhoneBtn* button) {
    m_phone = button;
    // Listeners hear of the button before its presses are connected, so they can set it up first.
    Q_EMIT phoneButtonBound(button);
    connect(button, &QPushButton::pressed, this, &SkinControls::phoneButtonPressed);
}

void SkinControls::bindLoginExchange(ui::TLoginExchange* exchange) {
    m_exchange = exchange;
    // Emitted after the pointer is stored, so a slot that calls passwordSignInChosen() already
    // sees the new switch.
    Q_EMIT signInModeBound();
}

QString SkinControls::accountText() const {
    return m_account ? m_account->text() : QString();
}

QString SkinControls::passwordText() const {
    return m_password ? m_password->text() : QString();
}

// Counts all controls of the form, not just the resolution boxes; 0 before a form is set.
int SkinControls::componentCount() const {
    return m_form ? static_cast<int>(m_form->controls().size()) : 0;
}

// Searches the whole form by widget type instead of using m_resolution, which holds only the box
// bound last. Controls of another type, or without a widget, fail the cast and are skipped.
QList<localsettings::IResolutionCombobox*> SkinControls::resolutionComboboxes() const {
    QList<localsettings::IResolutionCombobox*> boxes;
    if (m_form)
        for (ui::SkinControl* control : m_form->controls())
            if (auto* box = qobject_cast<ui::TuResolutionCombobox*>(control->widget()))
                boxes.append(box);
    return boxes;
}

} // namespace app
