#pragma once

#include "app/core/BuildSettings.h"
#include "app/core/Prompt.h"
#include "platform/SignInState.h"

#include <QStringList>

namespace platform {

// Sends signed form requests to the account platform and reads its reply
// envelope {"msg": ..., "data": ...}. Failures become message boxes.
class PlatformClient {
public:
    PlatformClient(const core::BuildSettings& settings, SignInState& signIn,
                   core::IPromptSink& prompts);

    // The platform address (the build setting unless replaced, as the operator's tool does).
    void setBaseUrl(const QString& baseUrl) { m_baseUrl = baseUrl; }
    QString url(const QString& path) const { return m_baseUrl + path; }
    const QString& signKey() const { return m_settings.PlatformSignKey; }

    // Signs and posts the entries; true with the JSON text of "data" in `ResultStr`.
    // An empty `aError` keeps platform-reported failures silent.
    bool SendPost(const QString& aUrl, const QString& aError, const QStringList& mainEntries,
                  const QStringList& extEntries, QString& ResultStr, bool extIsSecret = false);

    // The entries as the run log shows them, secrets masked.
    static QString logText(const QStringList& entries, bool extIsSecret);
    // The reply as the run log shows it, token and credential masked.
    static QString maskedReply(const QString& reply);

private:
    void message(const QString& text);

    const core::BuildSettings& m_settings;
    SignInState& m_signIn;
    core::IPromptSink& m_prompts;
    QString m_baseUrl;
};

} // namespace platform
