/*
 * Combines two conditions into the enabled state of the account buttons: each button's stored gate
 * flag and a shared count of running requests. Gate calls and request calls only change that
 * state, then apply() recomputes every button, so they may arrive in any order without losing each
 * other's effect.
 */
#include "ui/AccountButtonGroup.h"

#include "ui/ActionButtons.h"
#include "ui/MainForm.h"

namespace ui {

std::optional<AccountButtonKind> accountButtonKind(const QWidget* widget) {
    if (qobject_cast<const TuQQBtton*>(widget))
        return AccountButtonKind::QQ;
    if (qobject_cast<const TuWeiXinBtton*>(widget))
        return AccountButtonKind::WeChat;
    if (qobject_cast<const TuStartBtton*>(widget) ||
        qobject_cast<const TuRegisterButton*>(widget) ||
        qobject_cast<const TuChangePassButton*>(widget) ||
        qobject_cast<const TuGetBackPassButton*>(widget))
        return AccountButtonKind::Account;
    return std::nullopt;
}

AccountButtonGroup::AccountButtonGroup(TMainForm& mainForm) {
    // Buttons are collected once, so the skin's controls must exist by now. A control that is no
    // image button casts to null, which has no kind.
    for (SkinControl* control : mainForm.controls()) {
        auto* button = qobject_cast<TuImageButton*>(control->widget());
        if (const auto kind = accountButtonKind(button))
            m_buttons.append({button, *kind});
    }
    apply();
}

bool AccountButtonGroup::setAccountButtonsEnabled(bool enabled, bool includeQQ,
                                                  bool includeWeChat) {
    bool thirdLoginButton = false;
    for (Button& button : m_buttons) {
        if (!button.widget)
            continue;
        if ((button.kind == AccountButtonKind::QQ && !includeQQ) ||
            (button.kind == AccountButtonKind::WeChat && !includeWeChat))
            continue;
        button.gateEnabled = enabled;
        // Reports whether a QQ or WeChat button was addressed, whether it was enabled or disabled.
        thirdLoginButton = thirdLoginButton || button.kind != AccountButtonKind::Account;
    }
    apply();
    return thirdLoginButton;
}

void AccountButtonGroup::beginRequest() {
    // Requests are counted: after two begins and one end the buttons stay disabled.
    ++m_requests;
    apply();
}

void AccountButtonGroup::endRequest() {
    if (m_requests > 0)
        --m_requests;
    apply();
}

void AccountButtonGroup::apply() {
    for (const Button& button : std::as_const(m_buttons))
        if (button.widget)
            button.widget->setEnabled(button.gateEnabled && m_requests == 0);
}

} // namespace ui
