/*
 * Turns account actions into lists of "key=value" entries, sends them through m_deps.client and
 * keeps what the replies bring in m_deps.state. The order of calls matters: PhoneCodeParam()
 * stores the session id that PhoneRegAccountParam() and RealNameParam() send back. Most actions
 * leave signing, logging and failure messages to SendPost(), while RegisterAccount() signs, posts
 * and reads the envelope itself. A one-second timer runs the waiting time on the SMS button.
 */
#include "platform/AccountServices.h"

#include "os/DeviceInfo.h"
#include "os/TickCount.h"
#include "platform/ReplyEnvelope.h"
#include "platform/SignInReply.h"
#include "platform/SignedRequest.h"
#include "runlog/RunLog.h"

#include <QJsonObject>
#include <limits>

namespace platform {

using runlog::WriteLog;

AccountServices::AccountServices(const ServiceDependencies& dependencies, QObject* parent)
    : QObject(parent), m_deps(dependencies) {
    // The timer only refreshes the caption. The time left is worked out from PhoneTickCount, so
    // late ticks do not lengthen the wait.
    m_countdown.setInterval(1000);
    connect(&m_countdown, &QTimer::timeout, this, &AccountServices::PhoneCodeCountdown);
}

// Returned by value, so each request can append its own entries with << without affecting the
// next.
QStringList AccountServices::commonMain() const {
    return {QStringLiteral("cpgameid=") + m_deps.exeInfo.sCpGameId,
            QStringLiteral("platform=") + m_deps.exeInfo.sPlatform,
            QStringLiteral("subject=") + m_deps.exeInfo.sSubject};
}

// The callers append "type" themselves, 2 for phone and 1 for ordinary registration. An empty
// promote_id is left out here, whereas RealNameParam() sends it even when empty.
QStringList AccountServices::registrationExt(const QString& truename, const QString& idCard,
                                             const QStringList& more) const {
    QStringList ext = {QStringLiteral("game_id=") + m_deps.exeInfo.sGameId,
                       QStringLiteral("server_id=%1").arg(m_deps.localSettings.SelectedServerId),
                       QStringLiteral("agent_id=") + m_deps.exeInfo.sAgentId,
                       QStringLiteral("truename=") + truename, QStringLiteral("id_card=") + idCard};
    ext << more;
    if (!m_deps.exeInfo.sPromoteId.isEmpty())
        ext.append(QStringLiteral("promote_id=") + m_deps.exeInfo.sPromoteId);
    return ext;
}

void AccountServices::info(const QString& message, const QString& caption) {
    m_deps.prompts.MessageBox(message, caption, runlog::PromptIcon::Information);
}

void AccountServices::error(const QString& message) {
    m_deps.prompts.MessageBox(message, QStringLiteral("提示"), runlog::PromptIcon::Error);
}

// Asks for an SMS code; `nType` is sent both as type and as code_type. Type 5, the one
// PhoneLbMouseDown() uses, also updates CodeType and starts the button's countdown. Other types
// leave both alone.
bool AccountServices::PhoneCodeParam(int nType, const QString& PhoneNumber) {
    WriteLog(QStringLiteral("发送手机短信 [%1]%2").arg(nType).arg(PhoneNumber));
    const QString purpose = QString::number(nType);
    QString data;
    if (!m_deps.client.SendPost(
            m_deps.client.url(QStringLiteral("/v1/phone_code")), QStringLiteral("手机验证码"),
            commonMain() << QStringLiteral("game_id=") + m_deps.exeInfo.sGameId,
            {QStringLiteral("type=") + purpose, QStringLiteral("code_type=") + purpose,
             QStringLiteral("phone=") + PhoneNumber},
            data))
        return false;
    const QJsonObject reply = dataObject(data);
    // Without a code_type in the reply, the earlier CodeType stays.
    if (nType == 5 && reply.contains(QLatin1String("code_type")))
        m_deps.state.CodeType = memberText(reply, "code_type");
    // Each successful request replaces the session id, whatever its type, so a later registration
    // goes out with the newest one.
    m_deps.state.SessionId = memberText(reply, "sessionid");
    if (nType == 5 && m_phoneButton) {
        m_phoneButton->setEnabled(false);
        m_phoneButton->setCaption(QStringLiteral("60"));
        // A deadline, not a duration. The unsigned sum may wrap past 2^32, which
        // PhoneCodeCountdown() allows for.
        PhoneTickCount = os::tickCount() + static_cast<quint32>(countdownMs);
        m_countdown.start();
    }
    return true;
}

void AccountServices::PhoneCodeCountdown() {
    // The button can be taken away with setPhoneButton(nullptr) during the wait; the timer then
    // stops itself.
    if (!m_phoneButton) {
        m_countdown.stop();
        return;
    }
    // Reading the difference as signed keeps it right across a wrap of the counter: deadline
    // 0x00000010 and now 0xFFFFFFF0 give 32 ms left. Once the deadline has passed it is negative.
    const qint32 left = static_cast<qint32>(PhoneTickCount - os::tickCount());
    m_phoneButton->setCaption(QStringLiteral("%1秒后").arg(left / 1000));
    // Whole seconds are cut off, so 59400 ms shows 59 and the last 999 ms show 0. The button
    // returns on the first tick after the deadline, and the hint then replaces the caption just
    // set.
    if (left < 0) {
        m_countdown.stop();
        m_phoneButton->setEnabled(true);
        m_phoneButton->setCaption(m_phoneButton->hint());
    }
}

// Here `sId` is sent as the phone number, the SMS code `sCode` as "password" and the chosen
// password `sPasswd2` as "reg_pwd". PhoneCodeParam() has to succeed first, since its session id
// goes along.
bool AccountServices::PhoneRegAccountParam(const QString& sId, const QString& sCode,
                                           const QString& sUserName, const QString& sPasswd2,
                                           const QString& truename, const QString& id_card) {
    const QStringList ext = registrationExt(truename, id_card, {})
                            << QStringLiteral("sessionid=") + m_deps.state.SessionId
                            << QStringLiteral("type=2");
    QString data;
    if (!m_deps.client.SendPost(
            m_deps.client.url(QStringLiteral("/v1/reg")), QStringLiteral("手机注册账号失败"),
            commonMain() << QStringLiteral("password=") + sCode << QStringLiteral("phone=") + sId
                         << QStringLiteral("reg_pwd=") + sPasswd2
                         << QStringLiteral("username=") + sUserName,
            ext, data))
        return false;
    const QJsonObject reply = dataObject(data);
    // A reply without an "ext" object counts as a failure even though SendPost() succeeded; no
    // message is shown for it here.
    if (!reply.value(QLatin1String("ext")).isObject())
        return false;
    takeVerifiedExt(m_deps.state, reply.value(QLatin1String("ext")).toObject());
    info(QStringLiteral("注册成功。"), QStringLiteral("账号注册"));
    return true;
}

bool AccountServices::ChangePasswdParam(const QString& sAccount, const QString& sPasswd1,
                                        const QString& sPasswd2, const QString& sCode) {
    const QString mask = runlog::maskedSecret();
    // The four-argument arg() fills all places in one pass, so a "%2" typed in the account name is
    // not taken for a placeholder.
    WriteLog(QStringLiteral("用户修改密码 [%1]p1:%2 p2:%3 %4").arg(sAccount, mask, mask, mask));
    // SendPost() needs somewhere to put the reply's data, but only success or failure matters
    // here.
    QString data;
    return m_deps.client.SendPost(
        m_deps.client.url(QStringLiteral("/v1/edit_user")), QStringLiteral("用户修改密码"),
        commonMain() << QStringLiteral("username=") + sAccount,
        {QStringLiteral("code=") + sCode, QStringLiteral("password=") + sPasswd1,
         QStringLiteral("repassword=") + sPasswd2},
        data);
}

QString AccountServices::encodeTrueName(const QString& name) {
    return QString::fromLatin1(percentEncode(name, "!$'()*-._@"));
}

QString AccountServices::equipmentNumber(qint32 featureFlags) {
    // The absolute value of the most negative number does not fit in 32 bits, and std::abs would
    // be undefined for it. So -5 gives "5", but -2147483648 stays "-2147483648".
    if (featureFlags == std::numeric_limits<qint32>::min())
        return QString::number(featureFlags);
    return QString::number(std::abs(featureFlags));
}

// Account, small id, user id, token and session id all come from m_deps.state and are not checked
// here, so the sign-in must have filled them before this is called.
bool AccountServices::RealNameParam(const QString& CardName, const QString& CardId) {
    WriteLog(QStringLiteral("实名认证 ") + m_deps.state.SmallId);
    QString data;
    return m_deps.client.SendPost(
        m_deps.client.url(QStringLiteral("/v1/bind_name")), QStringLiteral("实名认证"),
        commonMain() << QStringLiteral("game_id=") + m_deps.exeInfo.sGameId
                     << QStringLiteral("id_card=") + CardId
                     << QStringLiteral("small_id=") + m_deps.state.SmallId
                     << QStringLiteral("truename=") + encodeTrueName(CardName)
                     << QStringLiteral("userid=") + m_deps.state.ExtUid,
        {QStringLiteral("device_name=") + os::computerName(),
         QStringLiteral("equipment_num=") + equipmentNumber(os::processorFeatureFlags()),
         QStringLiteral("token=") + m_deps.state.Token,
         QStringLiteral("sessionid=") + m_deps.state.SessionId,
         QStringLiteral("promote_id=") + m_deps.exeInfo.sPromoteId,
         QStringLiteral("game_name=") + m_deps.exeInfo.sAppName,
         QStringLiteral("username=") + m_deps.state.Account},
        data);
}

bool AccountServices::RegisterAccount(const QString& account, const QString& password,
                                      const QString& truename, const QString& idCard,
                                      const QString& question, const QString& answer) {
    const QString address = m_deps.client.url(QStringLiteral("/v1/reg"));
    // post() makes the same check, but its refusal would come back as an error and open a message
    // box below. Asking first leaves only the run-log line.
    if (m_deps.client.refuseWhileRunning(address))
        return false;
    const QStringList ext = registrationExt(truename, idCard,
                                            {QStringLiteral("question=") + question,
                                             QStringLiteral("answer=") + answer})
                            << QStringLiteral("type=1");
    const QStringList entries = signedEntries(commonMain() << QStringLiteral("agreement=1")
                                                           << QStringLiteral("password=") + password
                                                           << QStringLiteral("username=") + account,
                                              ext, m_deps.client.signKey());

    // Its own exchange, without run-log lines.
    const auto sent = m_deps.client.post(address, entries);
    if (!sent) {
        error(QStringLiteral("注册失败, 原因:%1").arg(sent.error()));
        return false;
    }
    QString reply = *sent;
    // Tested before the line ending is added, after which the text could no longer be empty. An
    // empty reply fails without a message.
    if (reply.isEmpty())
        return false;
    // The message box shows a line break inside the reply as CR LF.
    reply = reply.split(QLatin1Char('\n')).join(QLatin1String("\r\n")) + QLatin1String("\r\n");
    const ReplyEnvelope envelope = ReplyEnvelope::read(reply, ReplyEnvelope::DataKind::Object);
    if (envelope.status != ReplyEnvelope::Status::Succeeded) {
        error(envelope.failureText(QStringLiteral("注册失败")));
        return false;
    }
    const QJsonObject data = envelope.data.toObject();
    // The typed name is only the starting value; a non-empty "username" inside "ext" replaces it
    // below.
    m_deps.state.Account = account;
    m_deps.state.UserId = memberText(data, "user_id");
    m_deps.state.Token = memberText(data, "token");
    if (data.contains(QLatin1String("ext"))) {
        const QJsonObject ext2 = data.value(QLatin1String("ext")).toObject();
        m_deps.state.Uid = memberText(ext2, "uid");
        if (!memberText(ext2, "username").isEmpty())
            m_deps.state.Account = memberText(ext2, "username");
    }
    info(QStringLiteral("注册成功。"), QStringLiteral("提示"));
    // The user id is held only until the success message returns. The caller finds it empty, while
    // Token, Account and any Uid from "ext" remain set.
    m_deps.state.UserId.clear();
    return true;
}

} // namespace platform
