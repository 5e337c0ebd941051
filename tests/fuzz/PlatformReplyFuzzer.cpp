#include "FuzzInput.h"
#include "platform/SignInReply.h"
#include "platform/SignInState.h"

#include <QJsonDocument>
#include <QJsonObject>

// The account platform's reply envelope and the sign-in data inside it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument document = QJsonDocument::fromJson(fuzzBytes(data, size).toByteArray());
    const QJsonObject envelope = document.object();
    platform::memberText(envelope, "msg");
    platform::SignInState state;
    platform::takeSignIn(state, envelope.value(QLatin1String("data")).toObject());
    platform::takeVerifiedExt(state, envelope.value(QLatin1String("ext")).toObject());
    return 0;
}
