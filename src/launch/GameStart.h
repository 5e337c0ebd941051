#pragma once

#include "app/core/CipherWrappers.h"
#include "app/core/ExecutableStructure.h"
#include "app/core/LocalSettings.h"
#include "app/core/Print.h"
#include "app/core/Prompt.h"
#include "catalogue/ServerInfo.h"
#include "gate/GateLink.h"
#include "launch/LaunchRecord.h"
#include "launch/ParamFile.h"
#include "platform/SignInState.h"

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
        const core::BuildSettings& settings;
        const core::KeyRing& keys;
        platform::SignInState& signIn;
        core::TLocalSettings& localSettings;
        const gate::ChosenServer& chosenServer;
        const catalogue::TServerInfo& serverInfo;
        const core::TExecutableStructure& exeInfo;
        core::IPromptSink& prompts;
        core::IPrintSink& printer;
    };

    explicit GameStart(Dependencies dependencies);

    // The game folder (ending in a separator) and the game type of this run.
    void setGame(const QString& gameFolder, const QString& gameType);
    void setAccountInputs(const IAccountInputs* inputs) { m_inputs = inputs; }
    // LoginParam: a successful sign-in calls StartGame again.
    std::function<void(const QString& account, const QString& password)> startSignIn;
    std::function<int()> runningClients = [] { return 0; };
    // Ends the launcher after the game client started.
    std::function<void()> endLauncher;

    // Refused while a start is under way, except for the call of the sign-in it began.
    void StartGame();
    bool WriteEnvJson();

    TLaunchRecord buildLaunchRecord() const;
    EnvObject envObject(const QString& resolution) const;
    QString paramFilePath() const;

private:
    void refuse(const QString& text);

    enum class Phase { Idle, SigningIn, Starting };

    Dependencies m_deps;
    Phase m_phase = Phase::Idle;
    const IAccountInputs* m_inputs = nullptr;
    QString m_gameFolder;
    QString m_gameType = QStringLiteral("vq");
};

} // namespace launch
