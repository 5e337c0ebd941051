/*
 * Sorts a platform reply into one of five outcomes by parsing it and searching its message for two
 * Chinese words, then turns an unsuccessful outcome into message box text. The second step works
 * only from the status and message the first one stored.
 */
#include "platform/ReplyEnvelope.h"

#include "platform/Diagnostics.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace platform {

ReplyEnvelope ReplyEnvelope::read(const QString& reply, DataKind expected) {
    ReplyEnvelope envelope;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCDebug(lcPlatform) << "the reply is no JSON object:" << error.errorString() << "near byte"
                            << error.offset;
        // The status is still its initial NotAnObject here, so nothing has to be set.
        return envelope;
    }
    const QJsonObject object = document.object();
    // A missing or non-text "msg" becomes empty text, holds neither word and so ends as Refused.
    envelope.msg = object.value(QLatin1String("msg")).toString();
    envelope.data = object.value(QLatin1String("data"));
    // "Exists" is read first: a message naming both words is a refusal.
    if (envelope.msg.contains(QStringLiteral("存在")))
        envelope.status = Status::AccountExists;
    else if (!envelope.msg.contains(QStringLiteral("成功")))
        envelope.status = Status::Refused;
    else if (envelope.data.isUndefined() ||
             (expected == DataKind::Object && !envelope.data.isObject()))
        envelope.status = Status::NoData;
    else
        envelope.status = Status::Succeeded;
    return envelope;
}

QString ReplyEnvelope::failureText(const QString& failureWord) const {
    switch (status) {
    case Status::NotAnObject:
        return QStringLiteral("连接服务器失败.");
    case Status::AccountExists:
        return failureWord + QStringLiteral("，") + msg;
    case Status::NoData:
        return QStringLiteral("获取令牌错误！");
    case Status::Refused:
        return msg;
    case Status::Succeeded:
        break;
    }
    // A success has no failure text, so the caller gets an empty string.
    return {};
}

} // namespace platform
