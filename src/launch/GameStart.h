#pragma once

#include "catalogue/ChosenServer.h"
#include "catalogue/ServerConfiguration.h"
#include "config/KeyRing.h"
#include "config/OperatorConfiguration.h"
#include "launch/LaunchRecord.h"
#include "launch/ParamFile.h"
#include "localsettings/LocalSettings.h"
#include "platform/SignInOutcome.h"
#include "platform/SignInState.h"
#include "runlog/Print.h"
#include "runlog/Prompt.h"

#include <functional>

namespace launch {

// The account and password boxes of the main window; a missing box reads empty.
class IAccountInputs {
public:
    virtual ~IAccountInputs() = default;
    virtual QString accountText() const = 0;
    virtual QString passwordText() const = 0;
};

// What the start button does: sign in first, then hand the sign-in, the
// server choice and the display settings to the game client and end.
class GameStart {
public:
    struct Dependencies {
        const config::BuildSettings& settings;
        const config::KeyRing& keys;
        platform::SignInState& signIn;
        localsettings::LocalSettings& localSettings;
        const catalogue::ChosenServer& chosenServer;
        const catalogue::ServerConfiguration& serverInfo;
        const config::OperatorConfiguration& exeInfo;
        runlog::IPromptSink& prompts;
        runlog::IPrintSink& printer;
    };

    // The password sign-in (LoginParam); the start carries on from what it came to.
    using SignInStarter =
        std::function<platform::SignInOutcome(const QString& account, const QString& password)>;

    // Every action is required: the sign-in, the number of running game
    // clients (against the client limit) and the end of the launcher.
    GameStart(Dependencies dependencies, SignInStarter startSignIn,
              std::function<int()> runningClients, std::function<void()> endLauncher);

    // The game folder (ending in a separator) and the game type of this run.
    void setGame(const QString& gameFolder, const QString& gameType);
    void setAccountInputs(const IAccountInputs* inputs) { m_inputs = inputs; }
    // Whether the game client is being fetched: a missing client is then
    // awaited, not a failure.
    void setClientDownloading(std::function<bool()> downloading) {
        m_clientDownloading = std::move(downloading);
    }
    // The start button. Refused while a start is under way.
    void StartGame();
    // A sign-in that finished on its own (QQ or WeChat) carries the start on;
    // refused while the game is being started.
    void continueAfterSignIn();
    bool WriteEnvJson();

    LaunchRecord buildLaunchRecord() const;
    EnvObject envObject(const QString& resolution) const;
    QString paramFilePath() const;

private:
    void refuse(const QString& text);
    // Signs in with the account boxes; true when the game may start now.
    bool signInFromInputs();
    void launchGame();

    enum class Phase { Idle, SigningIn, Starting };

    Dependencies m_deps;
    SignInStarter m_startSignIn;
    std::function<int()> m_runningClients;
    std::function<void()> m_endLauncher;
    std::function<bool()> m_clientDownloading;
    Phase m_phase = Phase::Idle;
    const IAccountInputs* m_inputs = nullptr;
    QString m_gameFolder;
    QString m_gameType = QStringLiteral("vq");
};

} // namespace launch
