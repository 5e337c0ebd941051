#pragma once

#include "config/ExecutableStructure.h"
#include "localsettings/LocalSettings.h"
#include "platform/PlatformClient.h"

#include <functional>

namespace platform {

// Signs the player in and fills the sign-in state the game start hands over.
class SignIn {
public:
    // What a sign-in leads to; all required.
    struct Actions {
        Actions(std::function<void()> startGame_, std::function<void(const QString& url)> openUrl_,
                std::function<void()> showIdentityDialog_)
            : startGame(std::move(startGame_)), openUrl(std::move(openUrl_)),
              showIdentityDialog(std::move(showIdentityDialog_)) {}
        // A verified sign-in starts the game at once.
        std::function<void()> startGame;
        // Opens a web address in the default browser.
        std::function<void(const QString& url)> openUrl;
        // Shows the identity dialog modally.
        std::function<void()> showIdentityDialog;
    };

    SignIn(PlatformClient& client, SignInState& state, const config::TExecutableStructure& exeInfo,
           const localsettings::TLocalSettings& localSettings, runlog::IPromptSink& prompts,
           Actions actions);

    // The sign-in mode switch's check state chooses password sign-in; the
    // SMS-code button shows only for SMS-code sign-in.
    void SetLoginPasswd(bool passwordChosen, const std::function<void(bool)>& showPhoneButton);
    // True when the platform answered the sign-in (its reply was then interpreted).
    bool LoginParam(const QString& Account, const QString& Password);
    void LoginParamReturn(const QString& Account, const QString& st);

    // The sign-in request's entries: main and extension lists.
    std::pair<QStringList, QStringList> signInEntries(const QString& account,
                                                      const QString& password) const;

private:
    void openVerificationPage(const QString& url);

    PlatformClient& m_client;
    SignInState& m_state;
    const config::TExecutableStructure& m_exe;
    const localsettings::TLocalSettings& m_local;
    runlog::IPromptSink& m_prompts;
    Actions m_actions;
};

// Only web addresses are handed to a browser.
bool isWebAddress(const QString& url);

} // namespace platform
