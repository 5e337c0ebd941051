/*
 * Turns the platform's JSON replies into text and flags, allowing for missing members, and copies
 * them into the sign-in state for both the password and the third-party flow.
 */
#include "platform/SignInReply.h"

#include <QJsonDocument>

namespace platform {

QJsonObject dataObject(const QString& dataText) {
    return QJsonDocument::fromJson(dataText.toUtf8()).object();
}

QString memberText(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.isString())
        return value.toString();
    // toInteger keeps the digits of large ids: 9007199254740993 would be rounded as a double.
    return value.isDouble() ? QString::number(value.toInteger()) : QString();
}

bool identityVerified(const QJsonObject& data) {
    const QJsonValue value = data.value(QLatin1String("is_real"));
    if (value.isString())
        return value.toString().trimmed().toDouble() != 0;
    return value.toDouble() != 0;
}

// Absent members overwrite the old values with empty text.
void takeSignIn(SignInState& state, const QJsonObject& data) {
    state.UserId = memberText(data, "user_id");
    state.OriginalUserId = memberText(data, "original_user_id");
    state.ExtUid = state.UserId;
    state.Token = memberText(data, "token");
    state.ExtToken = state.Token;
}

void takeVerifiedExt(SignInState& state, const QJsonObject& ext) {
    state.Uid = memberText(ext, "uid");
    if (!memberText(ext, "username").isEmpty())
        state.Account = memberText(ext, "username");
    state.SmallId = memberText(ext, "small_id");
}

} // namespace platform
