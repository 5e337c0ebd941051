/*
 * Enables or disables the sign-in buttons from two inputs: a flag kept for each button and one
 * request count shared by the group. Each change goes through apply, which works out the widget
 * state afresh, so a gate change made during a request is remembered and shows when the count
 * returns to 0.
 */
#include "app/AccountButtonGroup.h"

#include "ui/ImageButtons.h"
#include "ui/MainForm.h"

namespace app {

AccountButtonGroup::AccountButtonGroup(ui::TMainForm& mainForm) {
    for (ui::SkinControl* control : mainForm.controls()) {
        QWidget* w = control->widget();
        auto* button = qobject_cast<ui::TuImageButton*>(w);
        if (!button)
            continue;
        // The first matching test decides the kind, and image buttons that match none are left
        // alone.
        if (qobject_cast<ui::TuQQBtton*>(w))
            m_buttons.append({button, Button::QQ});
        else if (qobject_cast<ui::TuWeiXinBtton*>(w))
            m_buttons.append({button, Button::WeChat});
        else if (ui::isAccountButton(w))
            m_buttons.append({button, Button::Account});
    }
}

bool AccountButtonGroup::setAccountButtonsEnabled(bool enabled, bool includeQQ,
                                                  bool includeWeChat) {
    // Reports whether a QQ or WeChat button was covered by this call, even when the call disables
    // it. Kinds left out keep their earlier flag.
    bool thirdLoginButton = false;
    for (Button& button : m_buttons) {
        if (!button.widget)
            continue;
        if ((button.kind == Button::QQ && !includeQQ) ||
            (button.kind == Button::WeChat && !includeWeChat))
            continue;
        button.gateEnabled = enabled;
        thirdLoginButton = thirdLoginButton || button.kind != Button::Account;
    }
    apply();
    return thirdLoginButton;
}

void AccountButtonGroup::beginRequest() {
    ++m_requests;
    apply();
}

void AccountButtonGroup::endRequest() {
    // An unmatched call must not push the count below 0, or the next request would fail to hold
    // the buttons.
    if (m_requests > 0)
        --m_requests;
    apply();
}

void AccountButtonGroup::apply() {
    for (const Button& button : std::as_const(m_buttons))
        if (button.widget)
            button.widget->setEnabled(button.gateEnabled && m_requests == 0);
}

} // namespace app
