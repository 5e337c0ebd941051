#pragma once

#include "config/ExecutableStructure.h"
#include "localsettings/LocalSettings.h"
#include "platform/PlatformClient.h"
#include "platform/SignIn.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace platform {

// QQ and WeChat sign-in: the platform names a web address and a query key,
// the browser shows the address, and the launcher polls for the result.
class ThirdLogin : public QObject {
    Q_OBJECT
public:
    enum Kind { WeChat = 1, QQ = 2 };

    // The same actions as a password sign-in's.
    ThirdLogin(PlatformClient& client, SignInState& state,
               const config::TExecutableStructure& exeInfo,
               const localsettings::TLocalSettings& localSettings, SignIn::Actions actions,
               QObject* parent = nullptr);

    int pollIntervalMs = 3000;
    int pollWindowMs = 60000;

    void LoginQueryQQandWXUrl(int nType);
    void LoginQueryQQandWXQuery();
    // One tick of the poll timer.
    void ThirdLoginPoll();
    void stopPoll() { m_poll.stop(); }
    bool polling() const { return m_poll.isActive(); }

private:
    QStringList commonMain() const;

    PlatformClient& m_client;
    SignInState& m_state;
    const config::TExecutableStructure& m_exe;
    const localsettings::TLocalSettings& m_local;
    SignIn::Actions m_actions;
    QTimer m_poll;
    quint32 QueryTickCount = 0;
};

} // namespace platform
