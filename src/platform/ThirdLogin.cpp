/*
 * Runs the browser-based sign-in in two requests: the first fetches a query key and a web address,
 * the second asks for the result of that key. Between them a repeating timer drives the polling,
 * limited by a time window counted from the moment the address was received. The query key in the
 * shared state links the two, and a result fills the same state a password sign-in does.
 */
#include "platform/ThirdLogin.h"

#include "os/TickCount.h"
#include "platform/SignIn.h"
#include "platform/SignInReply.h"
#include "runlog/RunLog.h"

#include <QJsonObject>

namespace platform {

ThirdLogin::ThirdLogin(const ServiceDependencies& dependencies, SignIn::Actions actions,
                       std::function<void()> readyToPlay, QObject* parent)
    : QObject(parent), m_deps(dependencies), m_actions(std::move(actions)),
      m_readyToPlay(std::move(readyToPlay)) {
    connect(&m_poll, &QTimer::timeout, this, &ThirdLogin::ThirdLoginPoll);
}

QStringList ThirdLogin::commonMain() const {
    return {QStringLiteral("platform=") + m_deps.exeInfo.sPlatform,
            QStringLiteral("cpgameid=") + m_deps.exeInfo.sCpGameId,
            QStringLiteral("subject=") + m_deps.exeInfo.sSubject,
            QStringLiteral("game_id=") + m_deps.exeInfo.sGameId,
            QStringLiteral("agent_id=") + m_deps.exeInfo.sAgentId,
            QStringLiteral("server_id=%1").arg(m_deps.localSettings.SelectedServerId)};
}

void ThirdLogin::LoginQueryQQandWXUrl(int nType) {
    QStringList main = commonMain() << QStringLiteral("promote_id=") + m_deps.exeInfo.sPromoteId;
    // Another type sends no third_login_type entry.
    if (nType == WeChat)
        main.append(QStringLiteral("third_login_type=weixin"));
    else if (nType == QQ)
        main.append(QStringLiteral("third_login_type=qq"));
    QString data;
    if (!m_deps.client.SendPost(m_deps.client.url(QStringLiteral("/v1/get_third_login_url")),
                                QString(), main, {}, data))
        return;
    const QJsonObject reply = dataObject(data);
    // Stored even when empty, so a key from an earlier attempt does not linger.
    m_deps.state.QueryKey = memberText(reply, "query_key");
    const QString url = memberText(reply, "third_login_url");
    if (m_deps.state.QueryKey.isEmpty() || url.isEmpty())
        return;
    if (!isWebAddress(url)) {
        runlog::WriteLog(QStringLiteral("拒绝打开非网页地址 ") + url);
        return;
    }
    // Starting a running timer restarts it; with the new tick count below, a repeated request gets
    // a full window of its own.
    m_poll.start(pollIntervalMs);
    QueryTickCount = os::tickCount();
    m_actions.openUrl(url);
}

void ThirdLogin::ThirdLoginPoll() {
    // More than pollWindowMs - 1 means at least pollWindowMs: with the defaults a tick after 57000
    // ms still asks, one after 60000 ms stops the timer.
    if (os::tickCount() - QueryTickCount > static_cast<quint32>(pollWindowMs - 1)) {
        m_poll.stop();
        return;
    }
    LoginQueryQQandWXQuery();
}

void ThirdLogin::LoginQueryQQandWXQuery() {
    QString data;
    // A failed request leaves the timer running, so the next tick asks again.
    if (!m_deps.client.SendPost(
            m_deps.client.url(QStringLiteral("/v1/get_third_login_result")), QString(),
            commonMain() << QStringLiteral("query_key=") + m_deps.state.QueryKey, {}, data))
        return;
    // A result ends the wait, whatever the game start or the identity dialog
    // then makes of it: a refused start must not sign in again every 3 s.
    m_poll.stop();
    const QJsonObject reply = dataObject(data);
    takeSignIn(m_deps.state, reply);
    if (identityVerified(reply)) {
        // Verified without the account's details: the state is filled, but the game is not started
        // from here.
        if (!reply.contains(QLatin1String("ext")))
            return;
        takeVerifiedExt(m_deps.state, reply.value(QLatin1String("ext")).toObject());
        m_readyToPlay();
        return;
    }
    m_actions.showIdentityDialog();
    // Cleared only after the modal dialog has closed; the ids stay in the state while it is open.
    m_deps.state.UserId.clear();
    m_deps.state.SmallId.clear();
}

} // namespace platform
