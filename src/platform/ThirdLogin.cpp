#include "platform/ThirdLogin.h"

#include "os/TickCount.h"
#include "platform/SignIn.h"
#include "platform/SignInReply.h"
#include "runlog/RunLog.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace platform {

ThirdLogin::ThirdLogin(PlatformClient& client, SignInState& state,
                       const config::TExecutableStructure& exeInfo,
                       const localsettings::TLocalSettings& localSettings, SignIn::Actions actions,
                       QObject* parent)
    : QObject(parent), m_client(client), m_state(state), m_exe(exeInfo), m_local(localSettings),
      m_actions(std::move(actions)) {
    connect(&m_poll, &QTimer::timeout, this, &ThirdLogin::ThirdLoginPoll);
}

QStringList ThirdLogin::commonMain() const {
    return {QStringLiteral("platform=") + m_exe.sPlatform,
            QStringLiteral("cpgameid=") + m_exe.sCpGameId,
            QStringLiteral("subject=") + m_exe.sSubject,
            QStringLiteral("game_id=") + m_exe.sGameId,
            QStringLiteral("agent_id=") + m_exe.sAgentId,
            QStringLiteral("server_id=%1").arg(m_local.SelectedServerId)};
}

void ThirdLogin::LoginQueryQQandWXUrl(int nType) {
    QStringList main = commonMain() << QStringLiteral("promote_id=") + m_exe.sPromoteId;
    if (nType == WeChat)
        main.append(QStringLiteral("third_login_type=weixin"));
    else if (nType == QQ)
        main.append(QStringLiteral("third_login_type=qq"));
    QString data;
    if (!m_client.SendPost(m_client.url(QStringLiteral("/v1/get_third_login_url")), QString(), main,
                           {}, data))
        return;
    const QJsonObject reply = QJsonDocument::fromJson(data.toUtf8()).object();
    m_state.QueryKey = memberText(reply, "query_key");
    const QString url = memberText(reply, "third_login_url");
    if (m_state.QueryKey.isEmpty() || url.isEmpty())
        return;
    if (!isWebAddress(url)) {
        runlog::WriteLog(QStringLiteral("拒绝打开非网页地址 ") + url);
        return;
    }
    m_poll.start(pollIntervalMs);
    QueryTickCount = os::tickCount();
    m_actions.openUrl(url);
}

void ThirdLogin::ThirdLoginPoll() {
    if (os::tickCount() - QueryTickCount > static_cast<quint32>(pollWindowMs - 1)) {
        m_poll.stop();
        return;
    }
    LoginQueryQQandWXQuery();
}

void ThirdLogin::LoginQueryQQandWXQuery() {
    QString data;
    if (!m_client.SendPost(m_client.url(QStringLiteral("/v1/get_third_login_result")), QString(),
                           commonMain() << QStringLiteral("query_key=") + m_state.QueryKey, {},
                           data))
        return;
    const QJsonObject reply = QJsonDocument::fromJson(data.toUtf8()).object();
    takeSignIn(m_state, reply);
    if (reply.value(QLatin1String("is_real")).toDouble() != 0) {
        if (!reply.contains(QLatin1String("ext")))
            return;
        takeVerifiedExt(m_state, reply.value(QLatin1String("ext")).toObject());
        m_actions.startGame();
        return;
    }
    // Stopped first, so that a tick while the modal dialog is open cannot open another.
    m_poll.stop();
    m_actions.showIdentityDialog();
    m_state.UserId.clear();
    m_state.SmallId.clear();
}

} // namespace platform
