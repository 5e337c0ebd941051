#pragma once

#include "base/Result.h"
#include "config/BuildSettings.h"
#include "platform/SignInState.h"
#include "runlog/Prompt.h"

#include <QStringList>

namespace net {
class HttpClient;
}

namespace platform {

// Sends signed form requests to the account platform and reads its reply
// envelope {"msg": ..., "data": ...}. Failures become message boxes.
class PlatformClient {
public:
    // `http` is the client of the thread the requests run on.
    PlatformClient(const config::BuildSettings& settings, SignInState& signIn,
                   runlog::IPromptSink& prompts, net::HttpClient& http);

    // The platform address (the build setting unless replaced, as the operator's tool does).
    void setBaseUrl(const QString& baseUrl) { m_baseUrl = baseUrl; }
    QString url(const QString& path) const { return m_baseUrl + path; }
    const QString& signKey() const { return m_settings.PlatformSignKey; }

    // One request at a time: while one runs (its wait keeps the event loop
    // going, so a second press or a timer can ask again) every other request is
    // refused with a run-log line, and no message.
    bool requestRunning() const { return m_requestRunning; }
    // Writes the refusal to the run log when a request runs; answers whether it did.
    bool refuseWhileRunning(const QString& what) const;
    // Posts the form entries; the reply text, or why there is none.
    base::Result<QString> post(const QString& aUrl, const QStringList& entries);

    // Signs and posts the entries; true with the JSON text of "data" in `ResultStr`.
    // An empty `aError` keeps platform-reported failures silent.
    bool SendPost(const QString& aUrl, const QString& aError, const QStringList& mainEntries,
                  const QStringList& extEntries, QString& ResultStr);

    // The entries as the run log shows them: the extension decoded, and the
    // secrets of both lists masked.
    static QString logText(const QStringList& entries);
    // The reply as the run log shows it, token, credential and session masked.
    static QString maskedReply(const QString& reply);

private:
    void message(const QString& text);

    const config::BuildSettings& m_settings;
    SignInState& m_signIn;
    runlog::IPromptSink& m_prompts;
    net::HttpClient& m_http;
    QString m_baseUrl;
    bool m_requestRunning = false;
};

} // namespace platform
