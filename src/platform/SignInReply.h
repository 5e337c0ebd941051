#pragma once

#include "platform/SignInState.h"

#include <QJsonObject>

// Reading the platform's replies into the sign-in state.
namespace platform {

// The object a reply's data text holds; empty when it holds none.
QJsonObject dataObject(const QString& dataText);
// A text member; a number as its digits; anything else empty.
QString memberText(const QJsonObject& object, const char* name);
// "is_real" not 0, given as a number or as its text: the account's identity is verified.
bool identityVerified(const QJsonObject& data);

// user_id, original_user_id and token, with the copies ExtUid and ExtToken.
void takeSignIn(SignInState& state, const QJsonObject& data);
// uid, username (when not empty) and small_id of a verified reply's ext.
void takeVerifiedExt(SignInState& state, const QJsonObject& ext);

} // namespace platform
