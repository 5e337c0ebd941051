#pragma once

#include "config/OperatorConfiguration.h"
#include "localsettings/LocalSettings.h"
#include "platform/PlatformClient.h"
#include "platform/SignInState.h"
#include "runlog/Prompt.h"

namespace platform {

// What every account-platform service (sign-in, account services, QQ and
// WeChat sign-in) works with; all of it outlives the services.
struct ServiceDependencies {
    PlatformClient& client;
    SignInState& state;
    const config::OperatorConfiguration& exeInfo;
    const localsettings::LocalSettings& localSettings;
    runlog::IPromptSink& prompts;
};

} // namespace platform
