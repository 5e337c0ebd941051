#pragma once

#include "platform/ServiceDependencies.h"
#include "platform/SignInOutcome.h"

#include <functional>

namespace platform {

// Signs the player in and fills the sign-in state the game start hands over.
class SignIn {
public:
    // What a sign-in leads to; both required.
    struct Actions {
        Actions(std::function<void(const QString& url)> openUrl_,
                std::function<void()> showIdentityDialog_)
            : openUrl(std::move(openUrl_)), showIdentityDialog(std::move(showIdentityDialog_)) {}
        // Opens a web address in the default browser.
        std::function<void(const QString& url)> openUrl;
        // Shows the identity dialog modally.
        std::function<void()> showIdentityDialog;
    };

    SignIn(const ServiceDependencies& dependencies, Actions actions);

    // The sign-in mode switch's check state chooses password sign-in; the
    // SMS-code button shows only for SMS-code sign-in.
    void SetLoginPasswd(bool passwordChosen, const std::function<void(bool)>& showPhoneButton);
    SignInOutcome LoginParam(const QString& Account, const QString& Password);
    // Reads the sign-in reply's data text `st` into the state.
    SignInOutcome LoginParamReturn(const QString& Account, const QString& st);

    // The sign-in request's entries: main and extension lists.
    std::pair<QStringList, QStringList> signInEntries(const QString& account,
                                                      const QString& password) const;

private:
    void openVerificationPage(const QString& url);

    ServiceDependencies m_deps;
    Actions m_actions;
};

// Only web addresses are handed to a browser.
bool isWebAddress(const QString& url);

} // namespace platform
