/*
 * Carries a request to the account platform and turns the reply into data text, a message box or a
 * silent failure. SendPost() signs and logs the entries, passes them to post() and then judges the
 * reply envelope; post() can also be used alone with entries already signed. m_requestRunning is
 * set for the length of the fetch and makes both refuse a nested request. The log helpers mask
 * copies, so what is sent never changes.
 */
#include "platform/PlatformClient.h"

#include "net/HttpClient.h"
#include "platform/ReplyEnvelope.h"
#include "platform/SignedRequest.h"
#include "runlog/RunLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopedValueRollback>

namespace platform {

using runlog::WriteLog;

PlatformClient::PlatformClient(const config::BuildSettings& settings, SignInState& signIn,
                               runlog::IPromptSink& prompts, net::HttpClient& http)
    : m_settings(settings), m_signIn(signIn), m_prompts(prompts), m_http(http),
      m_baseUrl(settings.PlatformBaseUrl) {}

void PlatformClient::message(const QString& text) {
    m_prompts.MessageBox(text, QStringLiteral("提示"), runlog::PromptIcon::Error);
}

namespace {

// Matches whole names, case included, for form entries and extension members alike. A new secret
// field must be added here, and to the pattern in maskedReply() if replies carry it.
bool isSecretKey(const QString& key) {
    static const QStringList secrets = {
        QStringLiteral("password"),        QStringLiteral("reg_pwd"),
        QStringLiteral("repassword"),      QStringLiteral("code"),
        QStringLiteral("token"),           QStringLiteral("sessionid"),
        QStringLiteral("login_credential")};
    return secrets.contains(key);
}

// The extension object as JSON text with its secret members masked; an
// extension that does not decode is masked whole.
QString loggedExt(const QString& base64) {
    if (base64.isEmpty())
        return base64;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromBase64(base64.toLatin1()));
    // Text that cannot be decoded cannot be searched for secrets, so none of it is shown.
    if (!document.isObject())
        return runlog::maskedSecret();
    QJsonObject ext = document.object();
    for (auto member = ext.begin(); member != ext.end(); ++member)
        if (isSecretKey(member.key()))
            member.value() = runlog::maskedSecret();
    return QString::fromUtf8(QJsonDocument(ext).toJson(QJsonDocument::Compact));
}

// "data" as the services read it: a text as it is, anything else as compact JSON.
QString dataText(const QJsonValue& data) {
    if (data.isString())
        return data.toString();
    if (data.isObject())
        return QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
    if (data.isArray())
        return QString::fromUtf8(QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact));
    // QJsonDocument holds only an object or an array, so a number, boolean or null is wrapped in
    // an array and the brackets are cut off again: 12 becomes [12], then 12.
    return QString::fromUtf8(
        QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
}

} // namespace

QString PlatformClient::logText(const QStringList& entries) {
    QStringList shown;
    for (const QString& entry : entries) {
        // Only the first "=" separates key and value; later ones, such as base64 padding, belong
        // to the value.
        const QString key = entry.section(QLatin1Char('='), 0, 0);
        QString text = entry;
        if (isSecretKey(key))
            text = key + QLatin1Char('=') + runlog::maskedSecret();
        else if (key == QLatin1String("ext"))
            text = key + QLatin1Char('=') + loggedExt(entry.mid(key.size() + 1));
        // Quoting keeps the comma-joined line readable as separate entries: ext={"a":"b"} is shown
        // as "ext={""a"":""b""}".
        if (text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char(',')) ||
            text.contains(QLatin1Char('"')))
            text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                   QLatin1Char('"');
        shown.append(text);
    }
    return shown.join(QLatin1Char(','));
}

QString PlatformClient::maskedReply(const QString& reply) {
    // The value part steps over escaped characters, so a value containing \" is masked up to its
    // real closing quote. The first group keeps the key and colon.
    static const QRegularExpression secret(
        QStringLiteral(R"re(("(?:token|login_credential|sessionid)"\s*:\s*)"(?:[^"\\]|\\.)*")re"));
    QString masked = reply;
    return masked.replace(secret,
                          QStringLiteral("\\1\"") + runlog::maskedSecret() + QLatin1Char('"'));
}

bool PlatformClient::refuseWhileRunning(const QString& what) const {
    if (m_requestRunning)
        WriteLog(QStringLiteral("平台请求进行中，不发送 ") + what);
    return m_requestRunning;
}

base::Result<QString> PlatformClient::post(const QString& aUrl, const QStringList& entries) {
    if (refuseWhileRunning(aUrl))
        return base::Result<QString>::failure(QStringLiteral("平台请求进行中"));
    // Resets the flag on every way out, including the error return. It has to be set before
    // fetch(), whose wait lets other requests come in.
    const QScopedValueRollback running(m_requestRunning, true);
    const auto response = m_http.fetch(net::HttpRequest::postForm(QUrl(aUrl), formBody(entries)));
    if (!response)
        return base::Result<QString>::failure(response.error());
    return replyText(response->body, response->header("Content-Type"));
}

bool PlatformClient::SendPost(const QString& aUrl, const QString& aError,
                              const QStringList& mainEntries, const QStringList& extEntries,
                              QString& ResultStr) {
    // Checked before signing and logging; left to post(), the refusal would end in the message box
    // below.
    if (refuseWhileRunning(aUrl))
        return false;
    const QStringList entries = signedEntries(mainEntries, extEntries, m_settings.PlatformSignKey);
    WriteLog(QStringLiteral("发送: ") + logText(entries));

    const auto sent = post(aUrl, entries);
    // A request that got no response is reported even when `aError` is empty.
    if (!sent) {
        message(QStringLiteral("%1, 原因:%2").arg(aError, sent.error()));
        return false;
    }
    const QString& reply = *sent;
    WriteLog(QStringLiteral("返回: ") + maskedReply(reply));
    if (reply.isEmpty())
        return false;

    const ReplyEnvelope envelope = ReplyEnvelope::read(reply, ReplyEnvelope::DataKind::Any);
    if (envelope.status == ReplyEnvelope::Status::Succeeded) {
        ResultStr = dataText(envelope.data);
        return true;
    }
    if (envelope.status == ReplyEnvelope::Status::Refused) {
        if (aError.isEmpty())
            return false;
        // While a sign-in credential is held, a refusal only forgets it.
        if (!m_signIn.LoginCredential.isEmpty() || !m_signIn.CredentialAccount.isEmpty()) {
            // Both are cleared together, since either one alone would make the next refusal silent
            // too.
            m_signIn.LoginCredential.clear();
            m_signIn.CredentialAccount.clear();
            return false;
        }
    }
    // Reached by a refusal with no credential held, and by a reply that is neither a success nor a
    // refusal, the latter even with an empty `aError`.
    message(envelope.failureText(QStringLiteral("登录失败")));
    return false;
}

} // namespace platform
