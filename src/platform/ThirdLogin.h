#pragma once

#include "platform/ServiceDependencies.h"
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

    // The same actions as a password sign-in's; `readyToPlay` (required) runs
    // when a poll brings a verified sign-in with the account's details, long
    // after the click that began it.
    ThirdLogin(const ServiceDependencies& dependencies, SignIn::Actions actions,
               std::function<void()> readyToPlay, QObject* parent = nullptr);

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

    ServiceDependencies m_deps;
    SignIn::Actions m_actions;
    std::function<void()> m_readyToPlay;
    QTimer m_poll;
    quint32 QueryTickCount = 0;
};

} // namespace platform
