/*
 * Performs the account sign-in: builds the request entries, posts them and reads the reply into
 * the sign-in state, which m_deps shares by reference with the other services. The typed account
 * and password go into the state before the request, the reply's values after it. A verified
 * identity keeps the user signed in; otherwise the player is sent to a web page or the identity
 * dialog, and the user id is cleared again. The returned outcome tells the caller which of these
 * happened.
 */
#include "platform/SignIn.h"

#include "platform/SignInReply.h"
#include "runlog/RunLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace platform {

using runlog::WriteLog;

bool isWebAddress(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https"));
}

SignIn::SignIn(const ServiceDependencies& dependencies, Actions actions)
    : m_deps(dependencies), m_actions(std::move(actions)) {}

std::pair<QStringList, QStringList> SignIn::signInEntries(const QString& account,
                                                          const QString& password) const {
    const QStringList main = {
        QStringLiteral("code_type=") + m_deps.state.CodeType,
        QStringLiteral("cpgameid=") + m_deps.exeInfo.sCpGameId,
        QStringLiteral("password=") + password,
        QStringLiteral("platform=") + m_deps.exeInfo.sPlatform,
        QStringLiteral("subject=") + m_deps.exeInfo.sSubject,
        QStringLiteral("username=") + account,
    };
    QStringList ext = {
        QStringLiteral("game_id=") + m_deps.exeInfo.sGameId,
        QStringLiteral("server_id=%1").arg(m_deps.localSettings.SelectedServerId),
        QStringLiteral("agent_id=") + m_deps.exeInfo.sAgentId,
    };
    // An empty promote id leaves its entry out altogether.
    if (!m_deps.exeInfo.sPromoteId.isEmpty())
        ext.append(QStringLiteral("promote_id=") + m_deps.exeInfo.sPromoteId);
    // This is the flag SetLoginPasswd stores, so the mode switch decides which event the request
    // names.
    ext.append(m_deps.state.PasswordLogin ? QStringLiteral("event=password")
                                          : QStringLiteral("event=phone"));
    return {main, ext};
}

// The callback may be empty; the mode is stored either way.
void SignIn::SetLoginPasswd(bool passwordChosen, const std::function<void(bool)>& showPhoneButton) {
    m_deps.state.PasswordLogin = passwordChosen;
    if (showPhoneButton)
        showPhoneButton(!passwordChosen);
}

SignInOutcome SignIn::LoginParam(const QString& Account, const QString& Password) {
    // A second sign-in while one runs would overwrite the running attempt's account.
    if (m_deps.client.refuseWhileRunning(QStringLiteral("登录游戏")))
        return SignInOutcome::NoReply;
    // The log line gets a mask in place of the password.
    WriteLog(QStringLiteral("登录游戏 %1 %2").arg(Account, runlog::maskedSecret()));
    m_deps.state.Account = Account;
    m_deps.state.Password = Password;
    const auto [main, ext] = signInEntries(Account, Password);
    QString data;
    if (!m_deps.client.SendPost(m_deps.client.url(QStringLiteral("/v1/login")),
                                QStringLiteral("登录失败"), main, ext, data))
        return SignInOutcome::NoReply;
    return LoginParamReturn(Account, data);
}

SignInOutcome SignIn::LoginParamReturn(const QString& Account, const QString& st) {
    m_deps.state.Account = Account;
    const QJsonDocument document = QJsonDocument::fromJson(st.toUtf8());
    if (!document.isObject())
        return SignInOutcome::SignedOut;
    const QJsonObject data = document.object();
    const bool verified = identityVerified(data);
    const QString realUrl = memberText(data, "real_url");
    // Taken before the identity is acted on, so the ids and the token are in the state while the
    // prompt or the dialog below is open.
    takeSignIn(m_deps.state, data);
    m_deps.state.LoginCredential = memberText(data, "login_credential");
    // CredentialAccount changes only along with a non-empty credential; a reply without one
    // empties LoginCredential and leaves the account name as it was.
    if (!m_deps.state.LoginCredential.isEmpty())
        m_deps.state.CredentialAccount = Account;

    const bool hasExt = data.contains(QLatin1String("ext"));
    const QJsonObject ext = data.value(QLatin1String("ext")).toObject();
    if (verified) {
        if (!hasExt)
            return SignInOutcome::SignedIn;
        takeVerifiedExt(m_deps.state, ext);
        return SignInOutcome::ReadyToPlay;
    }
    if (hasExt) {
        const QJsonArray smallList = ext.value(QLatin1String("small_list")).toArray();
        // Only the first entry of the list is used. Its id is cleared again at the end of this
        // method, while its user name stays in the state.
        if (!smallList.isEmpty()) {
            m_deps.state.SmallId = memberText(smallList.first().toObject(), "small_id");
            m_deps.state.SmallUserName = memberText(smallList.first().toObject(), "username");
        }
        if (!memberText(ext, "username").isEmpty())
            m_deps.state.Account = memberText(ext, "username");
    }
    if (!realUrl.isEmpty())
        openVerificationPage(realUrl);
    else
        m_actions.showIdentityDialog();
    // Signed out whatever the prompt or the dialog did: an unverified account never plays.
    m_deps.state.UserId.clear();
    m_deps.state.SmallId.clear();
    return SignInOutcome::NeedsIdentity;
}

void SignIn::openVerificationPage(const QString& url) {
    const runlog::PromptAnswer answer = m_deps.prompts.MessageBox(
        QStringLiteral("检测账户未实名认证，确认跳转到网站进行实名认证？\r\n") + url,
        QStringLiteral("实名认证提示"), runlog::PromptIcon::Question,
        runlog::PromptButtons::OkCancel);
    // The answer decides only about the browser; LoginParamReturn reports NeedsIdentity either
    // way.
    if (answer != runlog::PromptAnswer::Ok)
        return;
    // The address comes from the reply, so its scheme is checked before openUrl gets it; a file
    // address, for example, is logged and dropped.
    if (!isWebAddress(url)) {
        WriteLog(QStringLiteral("拒绝打开非网页地址 ") + url);
        return;
    }
    m_actions.openUrl(url);
}

} // namespace platform
