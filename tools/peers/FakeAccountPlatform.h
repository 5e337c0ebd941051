#pragma once

#include "peers/FakeHttpServer.h"

#include <QHash>
#include <QJsonObject>
#include <QMutex>

namespace peers {

// The account platform on 127.0.0.1: the seven paths under /v1/, each
// checking the request's signature, with accounts, SMS codes, sessions and
// pending QQ/WeChat sign-ins kept in memory.
class FakeAccountPlatform {
public:
    struct Account {
        Account() = default;
        Account(QString name_, QString password_, QString phone_ = {}, bool verified_ = false)
            : name(std::move(name_)), password(std::move(password_)), phone(std::move(phone_)),
              verified(verified_) {}
        QString name;
        QString password;
        QString phone;
        bool verified = false;
        QString realUrl;
        QString smallId = QStringLiteral("small-1");
    };
    // Answers that a platform can give instead of the normal one.
    enum class Misbehaviour { None, ServerError, EmptyBody, NotJson, MsgExists, NoData };

    explicit FakeAccountPlatform(QString signKey, quint16 port = 0);

    bool listening() const { return m_http.listening(); }
    // Called with the phone number and the code each time an SMS code is issued.
    void onCodeSent(std::function<void(const QString&, const QString&)> callback) {
        m_onCodeSent = std::move(callback);
    }

    QString baseUrl() const { return m_http.baseUrl(); }
    void addAccount(const Account& account);
    std::optional<Account> account(const QString& name) const;
    QString smsCode(const QString& phone) const;
    QString lastQueryKey() const;
    void completeThirdLogin(const QString& queryKey, const QString& accountName);
    void misbehave(Misbehaviour misbehaviour) { m_misbehaviour = misbehaviour; }
    // JSON replies go out as `contentType`, their text encoded by `encode`
    // (by default UTF-8, named in the charset).
    void encodeReplies(QByteArray contentType, std::function<QByteArray(const QString&)> encode);
    // "is_real" goes out as text ("1" or "0") instead of a number.
    void sendIsRealAsText(bool asText) { m_isRealAsText = asText; }

    int rejectedSignatures() const;
    int requestCount(const QString& path) const { return m_http.requestCount(path); }
    // The decoded form fields of the last request to `path` ("ext" decoded too, as "ext.<name>").
    QHash<QString, QString> lastFields(const QString& path) const;

private:
    FakeHttpServer::Reply answer(const ReceivedRequest& request);
    FakeHttpServer::Reply answerInUtf8(const ReceivedRequest& request);
    FakeHttpServer::Reply route(const QString& path, const QHash<QString, QString>& f);
    QJsonObject signInData(const Account& account);

    QString m_signKey;
    mutable QMutex m_mutex;
    QHash<QString, Account> m_accounts;
    QHash<QString, QString> m_codes;    // phone -> code
    QHash<QString, QString> m_sessions; // phone -> session id
    QHash<QString, QString> m_pending;  // query key -> account name once completed
    QHash<QString, QHash<QString, QString>> m_lastFields;
    QString m_lastQueryKey;
    int m_counter = 0;
    int m_rejected = 0;
    Misbehaviour m_misbehaviour = Misbehaviour::None;
    QByteArray m_replyContentType;
    std::function<QByteArray(const QString&)> m_encodeReply;
    bool m_isRealAsText = false;
    std::function<void(const QString&, const QString&)> m_onCodeSent;
    FakeHttpServer m_http;
};

} // namespace peers
