#include "platform/PlatformClient.h"

#include "app/core/RunLog.h"
#include "net/HttpClient.h"
#include "platform/SignedRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace platform {

using core::WriteLog;

PlatformClient::PlatformClient(const core::BuildSettings& settings, SignInState& signIn,
                               core::IPromptSink& prompts)
    : m_settings(settings), m_signIn(signIn), m_prompts(prompts),
      m_baseUrl(settings.PlatformBaseUrl) {}

void PlatformClient::message(const QString& text) {
    m_prompts.MessageBox(text, QStringLiteral("提示"), core::PromptIcon::Error);
}

QString PlatformClient::logText(const QStringList& entries, bool extIsSecret) {
    QStringList shown;
    for (const QString& entry : entries) {
        const QString key = entry.section(QLatin1Char('='), 0, 0);
        QString text = entry;
        if (key == QLatin1String("password") || key == QLatin1String("reg_pwd") ||
            (extIsSecret && key == QLatin1String("ext")))
            text = key + QLatin1Char('=') + core::maskedSecret();
        if (text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char(',')) ||
            text.contains(QLatin1Char('"')))
            text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                   QLatin1Char('"');
        shown.append(text);
    }
    return shown.join(QLatin1Char(','));
}

QString PlatformClient::maskedReply(const QString& reply) {
    static const QRegularExpression secret(
        QStringLiteral(R"re(("(?:token|login_credential)"\s*:\s*)"(?:[^"\\]|\\.)*")re"));
    QString masked = reply;
    return masked.replace(secret,
                          QStringLiteral("\\1\"") + core::maskedSecret() + QLatin1Char('"'));
}

bool PlatformClient::SendPost(const QString& aUrl, const QString& aError,
                              const QStringList& mainEntries, const QStringList& extEntries,
                              QString& ResultStr, bool extIsSecret) {
    const QStringList entries = signedEntries(mainEntries, extEntries, m_settings.PlatformSignKey);
    WriteLog(QStringLiteral("发送: ") + logText(entries, extIsSecret));

    net::HttpClient client;
    const auto response = client.fetch(net::HttpRequest::postForm(QUrl(aUrl), formBody(entries)));
    if (!response) {
        message(QStringLiteral("%1, 原因:%2").arg(aError, response.error()));
        return false;
    }
    const QString reply = replyText(response->body, response->header("Content-Type"));
    WriteLog(QStringLiteral("返回: ") + maskedReply(reply));
    if (reply.isEmpty())
        return false;

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        message(QStringLiteral("连接服务器失败."));
        return false;
    }
    const QJsonObject envelope = document.object();
    const QString msg = envelope.value(QLatin1String("msg")).toString();
    if (msg.contains(QStringLiteral("存在"))) {
        message(QStringLiteral("登录失败，") + msg);
        return false;
    }
    if (msg.contains(QStringLiteral("成功"))) {
        if (!envelope.contains(QLatin1String("data"))) {
            message(QStringLiteral("获取令牌错误！"));
            return false;
        }
        const QJsonValue data = envelope.value(QLatin1String("data"));
        if (data.isString())
            ResultStr = data.toString();
        else if (data.isObject())
            ResultStr =
                QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
        else if (data.isArray())
            ResultStr =
                QString::fromUtf8(QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact));
        else
            ResultStr = QString::fromUtf8(
                QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
        return true;
    }
    if (aError.isEmpty())
        return false;
    if (!m_signIn.LoginCredential.isEmpty() || !m_signIn.CredentialAccount.isEmpty()) {
        m_signIn.LoginCredential.clear();
        m_signIn.CredentialAccount.clear();
        return false;
    }
    message(msg);
    return false;
}

} // namespace platform
