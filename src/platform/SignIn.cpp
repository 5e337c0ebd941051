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

SignIn::SignIn(PlatformClient& client, SignInState& state,
               const config::TExecutableStructure& exeInfo,
               const localsettings::TLocalSettings& localSettings, runlog::IPromptSink& prompts,
               Actions actions)
    : m_client(client), m_state(state), m_exe(exeInfo), m_local(localSettings), m_prompts(prompts),
      m_actions(std::move(actions)) {}

std::pair<QStringList, QStringList> SignIn::signInEntries(const QString& account,
                                                          const QString& password) const {
    const QStringList main = {
        QStringLiteral("code_type=") + m_state.CodeType,
        QStringLiteral("cpgameid=") + m_exe.sCpGameId,
        QStringLiteral("password=") + password,
        QStringLiteral("platform=") + m_exe.sPlatform,
        QStringLiteral("subject=") + m_exe.sSubject,
        QStringLiteral("username=") + account,
    };
    QStringList ext = {
        QStringLiteral("game_id=") + m_exe.sGameId,
        QStringLiteral("server_id=%1").arg(m_local.SelectedServerId),
        QStringLiteral("agent_id=") + m_exe.sAgentId,
    };
    if (!m_exe.sPromoteId.isEmpty())
        ext.append(QStringLiteral("promote_id=") + m_exe.sPromoteId);
    ext.append(m_state.PasswordLogin ? QStringLiteral("event=password")
                                     : QStringLiteral("event=phone"));
    return {main, ext};
}

void SignIn::SetLoginPasswd(bool passwordChosen, const std::function<void(bool)>& showPhoneButton) {
    m_state.PasswordLogin = passwordChosen;
    if (showPhoneButton)
        showPhoneButton(!passwordChosen);
}

bool SignIn::LoginParam(const QString& Account, const QString& Password) {
    // A second sign-in while one runs would overwrite the running attempt's account.
    if (m_client.refuseWhileRunning(QStringLiteral("登录游戏")))
        return false;
    WriteLog(QStringLiteral("登录游戏 %1 %2").arg(Account, runlog::maskedSecret()));
    m_state.Account = Account;
    m_state.Password = Password;
    const auto [main, ext] = signInEntries(Account, Password);
    QString data;
    if (!m_client.SendPost(m_client.url(QStringLiteral("/v1/login")), QStringLiteral("登录失败"),
                           main, ext, data))
        return false;
    LoginParamReturn(Account, data);
    return true;
}

void SignIn::LoginParamReturn(const QString& Account, const QString& st) {
    m_state.Account = Account;
    const QJsonDocument document = QJsonDocument::fromJson(st.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject data = document.object();
    const bool verified = data.value(QLatin1String("is_real")).toDouble() != 0;
    const QString realUrl = memberText(data, "real_url");
    takeSignIn(m_state, data);
    m_state.LoginCredential = memberText(data, "login_credential");
    if (!m_state.LoginCredential.isEmpty())
        m_state.CredentialAccount = Account;

    const bool hasExt = data.contains(QLatin1String("ext"));
    const QJsonObject ext = data.value(QLatin1String("ext")).toObject();
    if (verified) {
        if (!hasExt)
            return;
        takeVerifiedExt(m_state, ext);
        m_actions.startGame();
        return;
    }
    if (hasExt) {
        const QJsonArray smallList = ext.value(QLatin1String("small_list")).toArray();
        if (!smallList.isEmpty()) {
            m_state.SmallId = memberText(smallList.first().toObject(), "small_id");
            m_state.SmallUserName = memberText(smallList.first().toObject(), "username");
        }
        if (!memberText(ext, "username").isEmpty())
            m_state.Account = memberText(ext, "username");
    }
    if (!realUrl.isEmpty())
        openVerificationPage(realUrl);
    else
        m_actions.showIdentityDialog();
    // Signed out whatever the prompt or the dialog did: an unverified account never plays.
    m_state.UserId.clear();
    m_state.SmallId.clear();
}

void SignIn::openVerificationPage(const QString& url) {
    const runlog::PromptAnswer answer = m_prompts.MessageBox(
        QStringLiteral("检测账户未实名认证，确认跳转到网站进行实名认证？\r\n") + url,
        QStringLiteral("实名认证提示"), runlog::PromptIcon::Question,
        runlog::PromptButtons::OkCancel);
    if (answer != runlog::PromptAnswer::Ok)
        return;
    if (!isWebAddress(url)) {
        WriteLog(QStringLiteral("拒绝打开非网页地址 ") + url);
        return;
    }
    m_actions.openUrl(url);
}

} // namespace platform
