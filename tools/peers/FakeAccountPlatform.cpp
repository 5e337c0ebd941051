/*
 * Acts as an account platform that keeps its state in memory. Each request goes from answer to
 * answerInUtf8, which decodes the form, checks the signature, records the fields and either gives
 * the chosen misbehaviour or calls route; answer may then re-encode a JSON reply. The accounts,
 * codes, sessions and pending sign-ins are shared with the public methods under m_mutex. route and
 * signInData run with that mutex already held, so they must not lock it again.
 */
#include "peers/FakeAccountPlatform.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace peers {

namespace {

// Plus signs are replaced before percent decoding, so an encoded plus survives: "a+b%2Bc" becomes
// "a b%2Bc" and then "a b+c".
QString formDecode(QByteArray text) {
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

FakeHttpServer::Reply envelope(const QJsonObject& object) {
    return {200, QJsonDocument(object).toJson(QJsonDocument::Compact),
            "application/json; charset=utf-8"};
}

FakeHttpServer::Reply ok(const QJsonObject& data) {
    return envelope(
        {{QStringLiteral("msg"), QStringLiteral("成功")}, {QStringLiteral("data"), data}});
}

// A refusal is still HTTP 200; a client can tell it only by the message and the absent "data".
FakeHttpServer::Reply fail(const QString& message) {
    return envelope({{QStringLiteral("msg"), message}});
}

} // namespace

// m_http is the last member, so the state its handler uses is constructed before it and destroyed
// after it.
FakeAccountPlatform::FakeAccountPlatform(QString signKey, quint16 port)
    : m_signKey(std::move(signKey)),
      m_http([this](const ReceivedRequest& request) { return answer(request); }, port) {}

// An account with the same name is replaced.
void FakeAccountPlatform::addAccount(const Account& account) {
    QMutexLocker lock(&m_mutex);
    m_accounts.insert(account.name, account);
}

// Hands out a copy, so a later password change or binding shows only after another call.
std::optional<FakeAccountPlatform::Account>
FakeAccountPlatform::account(const QString& name) const {
    QMutexLocker lock(&m_mutex);
    const auto found = m_accounts.constFind(name);
    return found == m_accounts.cend() ? std::nullopt : std::optional(*found);
}

// Gives the latest code issued to the phone, or an empty string if there was none. Signing in does
// not use a code up.
QString FakeAccountPlatform::smsCode(const QString& phone) const {
    QMutexLocker lock(&m_mutex);
    return m_codes.value(phone);
}

QString FakeAccountPlatform::lastQueryKey() const {
    QMutexLocker lock(&m_mutex);
    return m_lastQueryKey;
}

// Replaces the empty name stored when the key was issued, which is what ends the waiting in
// /v1/get_third_login_result.
void FakeAccountPlatform::completeThirdLogin(const QString& queryKey, const QString& accountName) {
    QMutexLocker lock(&m_mutex);
    m_pending.insert(queryKey, accountName);
}

int FakeAccountPlatform::rejectedSignatures() const {
    QMutexLocker lock(&m_mutex);
    return m_rejected;
}

// Holds only requests whose signature passed; a path without one gives an empty hash.
QHash<QString, QString> FakeAccountPlatform::lastFields(const QString& path) const {
    QMutexLocker lock(&m_mutex);
    return m_lastFields.value(path);
}

// An empty function switches the encoding off again, because answer tests it before use.
void FakeAccountPlatform::encodeReplies(QByteArray contentType,
                                        std::function<QByteArray(const QString&)> encode) {
    QMutexLocker lock(&m_mutex);
    m_replyContentType = std::move(contentType);
    m_encodeReply = std::move(encode);
}

FakeHttpServer::Reply FakeAccountPlatform::answer(const ReceivedRequest& request) {
    // answerInUtf8 locks the mutex itself and has released it on return. Locking before this call
    // would deadlock, as QMutex is not recursive.
    FakeHttpServer::Reply reply = answerInUtf8(request);
    QMutexLocker lock(&m_mutex);
    // Plain text and HTML replies keep their bytes. The EmptyBody reply is labelled JSON, so it
    // does pass through the encoder, which runs under the lock.
    if (m_encodeReply && reply.contentType.startsWith("application/json")) {
        reply.body = m_encodeReply(QString::fromUtf8(reply.body));
        reply.contentType = m_replyContentType;
    }
    return reply;
}

FakeHttpServer::Reply FakeAccountPlatform::answerInUtf8(const ReceivedRequest& request) {
    QMutexLocker lock(&m_mutex);
    QStringList entries;
    QString sign;
    QHash<QString, QString> fields;
    for (const QByteArray& field : request.body().split('&')) {
        const qsizetype equals = field.indexOf('=');
        const QString key = formDecode(field.left(equals));
        const QString value = formDecode(field.mid(equals + 1));
        // The signature cannot cover itself, so it is kept out of the entries and of the recorded
        // fields.
        if (key == QLatin1String("sign")) {
            sign = value;
            continue;
        }
        entries.append(key + QLatin1Char('=') + value);
        fields.insert(key, value);
    }
    // The platform's own check: the entries in sorted order, signed with the shared key.
    QStringList sorted = entries;
    // Whole "key=value" entries are compared with case ignored, so "a=1" comes before "B=2".
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    QByteArray signing;
    // The signed text is made of decoded values, and the key follows the last entry without a
    // separator: "a=1&B=2" and then the key.
    const QString signedText = sorted.join(QLatin1Char('&')) + m_signKey;
    for (QChar c : signedText)
        signing.append(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    // The entries must also arrive in sorted order; a correct sign over unsorted ones is refused.
    // The digest is compared as lower-case hex.
    if (sorted != entries ||
        sign != QString::fromLatin1(
                    QCryptographicHash::hash(signing, QCryptographicHash::Md5).toHex())) {
        ++m_rejected;
        return fail(QStringLiteral("签名错误"));
    }
    // "ext" is a JSON object in Base64. If it is absent or does not parse, the object is empty and
    // adds no fields.
    const QJsonObject ext =
        QJsonDocument::fromJson(
            QByteArray::fromBase64(fields.value(QStringLiteral("ext")).toLatin1()))
            .object();
    // The prefix keeps these names apart from the form's own. toString gives an empty string for a
    // value that is not text, so {"type": "2"} yields "2" but {"type": 2} yields "".
    for (auto it = ext.begin(); it != ext.end(); ++it)
        fields.insert(QStringLiteral("ext.") + it.key(), it.value().toString());
    const QString path = request.url().path();
    // Recorded before the switch, so a request answered with a misbehaviour can be inspected too.
    m_lastFields.insert(path, fields);

    // A misbehaviour replaces the answer only after the signature has passed, and since route is
    // skipped, no account, code or session changes.
    switch (m_misbehaviour) {
    case Misbehaviour::ServerError:
        return {500, "internal error", "text/plain"};
    case Misbehaviour::EmptyBody:
        return {200, "", "application/json; charset=utf-8"};
    case Misbehaviour::NotJson:
        return {200, "<html>busy</html>", "text/html; charset=utf-8"};
    case Misbehaviour::MsgExists:
        return fail(QStringLiteral("账号已存在"));
    case Misbehaviour::NoData:
        return envelope({{QStringLiteral("msg"), QStringLiteral("成功")}});
    case Misbehaviour::None:
        break;
    }
    return route(path, fields);
}

// Builds the "data" of a successful sign-in. Each call uses up a number of the counter shared with
// SMS codes and query keys, so tokens differ between sign-ins.
QJsonObject FakeAccountPlatform::signInData(const Account& account) {
    const QString token = QStringLiteral("tok-%1").arg(++m_counter);
    QJsonObject data{
        {QStringLiteral("is_real"),
         m_isRealAsText ? QJsonValue(account.verified ? QStringLiteral("1") : QStringLiteral("0"))
                        : QJsonValue(account.verified ? 1 : 0)},
        {QStringLiteral("user_id"), QString(QStringLiteral("u-") + account.name)},
        {QStringLiteral("original_user_id"), QString(QStringLiteral("o-") + account.name)},
        {QStringLiteral("token"), token},
        {QStringLiteral("login_credential"), QString(QStringLiteral("cred-") + token)}};
    if (account.verified) {
        data.insert(
            QStringLiteral("ext"),
            QJsonObject{{QStringLiteral("uid"), QString(QStringLiteral("uid-") + account.name)},
                        {QStringLiteral("username"), account.name},
                        {QStringLiteral("small_id"), account.smallId}});
    } else {
        // An unverified account gets its small ids as a list and has no "uid"; the verification
        // address is added only when one is set.
        data.insert(
            QStringLiteral("ext"),
            QJsonObject{{QStringLiteral("username"), account.name},
                        {QStringLiteral("small_list"),
                         QJsonArray{QJsonObject{{QStringLiteral("small_id"), account.smallId},
                                                {QStringLiteral("username"),
                                                 QString(account.name + QStringLiteral("-1"))}}}}});
        if (!account.realUrl.isEmpty())
            data.insert(QStringLiteral("real_url"), account.realUrl);
    }
    return data;
}

FakeHttpServer::Reply FakeAccountPlatform::route(const QString& path,
                                                 const QHash<QString, QString>& f) {
    // A field that was not sent reads as an empty string.
    const auto field = [&](const char* name) { return f.value(QString::fromLatin1(name)); };
    if (path == QLatin1String("/v1/phone_code")) {
        const QString phone = field("ext.phone");
        // The counter keeps codes at six digits: the first request gives 100001 and session
        // "sess-1". A repeated request for a phone replaces both.
        const QString code = QStringLiteral("%1").arg(100000 + ++m_counter);
        const QString session = QStringLiteral("sess-%1").arg(m_counter);
        m_codes.insert(phone, code);
        m_sessions.insert(phone, session);
        // The callback runs before the reply goes out and with m_mutex held, so it must not call
        // methods that lock it, such as smsCode.
        if (m_onCodeSent)
            m_onCodeSent(phone, code);
        return ok(
            {{QStringLiteral("sessionid"), session},
             {QStringLiteral("code_type"), QString(QStringLiteral("sms") + field("ext.type"))}});
    }
    if (path == QLatin1String("/v1/login")) {
        const QString user = field("username");
        for (const Account& account : std::as_const(m_accounts)) {
            const bool byPhone = field("ext.event") == QLatin1String("phone");
            // In a phone sign-in the password field carries the SMS code. Without the test for an
            // empty user, empty fields would match an account that has no phone and no code.
            if (byPhone ? (account.phone == user && !user.isEmpty() &&
                           m_codes.value(user) == field("password"))
                        : (account.name == user && account.password == field("password")))
                return ok(signInData(account));
        }
        return fail(QStringLiteral("账号或密码错误"));
    }
    if (path == QLatin1String("/v1/reg")) {
        const QString name = field("username");
        if (m_accounts.contains(name))
            return fail(QStringLiteral("账号已存在"));
        Account account;
        account.name = name;
        account.password = field("password");
        // With type "2" the password field carries the SMS code, and the password to store comes
        // in "reg_pwd".
        if (field("ext.type") == QLatin1String("2")) {
            const QString phone = field("phone");
            if (m_codes.value(phone) != field("password") ||
                m_sessions.value(phone) != field("ext.sessionid"))
                return fail(QStringLiteral("验证码错误"));
            account.password = field("reg_pwd");
            account.phone = phone;
        }
        // The new account is unverified and keeps the default small id until /v1/bind_name is
        // called.
        m_accounts.insert(name, account);
        return ok({{QStringLiteral("user_id"), QString(QStringLiteral("u-") + name)},
                   {QStringLiteral("token"), QStringLiteral("tok-reg")},
                   {QStringLiteral("ext"),
                    QJsonObject{{QStringLiteral("uid"), QString(QStringLiteral("uid-") + name)},
                                {QStringLiteral("username"), name},
                                {QStringLiteral("small_id"), account.smallId}}}});
    }
    if (path == QLatin1String("/v1/edit_user")) {
        // "ext.code" carries the old password here. The iterator points into m_accounts, so the
        // assignment below changes the stored account.
        auto found = m_accounts.find(field("username"));
        if (found == m_accounts.end() || found->password != field("ext.code"))
            return fail(QStringLiteral("原密码错误"));
        if (field("ext.password") != field("ext.repassword"))
            return fail(QStringLiteral("两次密码不一致"));
        found->password = field("ext.password");
        return ok({});
    }
    if (path == QLatin1String("/v1/bind_name")) {
        // Finds the account by rebuilding the user id that signInData and /v1/reg give out: "u-"
        // and the name.
        for (Account& account : m_accounts)
            if (QStringLiteral("u-") + account.name == field("userid")) {
                account.verified = true;
                return ok({});
            }
        return fail(QStringLiteral("用户不存在"));
    }
    if (path == QLatin1String("/v1/get_third_login_url")) {
        m_lastQueryKey = QStringLiteral("qk-%1").arg(++m_counter);
        // An empty name marks a sign-in that is still waiting.
        m_pending.insert(m_lastQueryKey, QString());
        return ok({{QStringLiteral("query_key"), m_lastQueryKey},
                   {QStringLiteral("third_login_url"),
                    QString(baseUrl() + QStringLiteral("/third/") + field("third_login_type") +
                            QLatin1Char('/') + m_lastQueryKey)}});
    }
    if (path == QLatin1String("/v1/get_third_login_result")) {
        const QString name = m_pending.value(field("query_key"));
        // An unknown key and a waiting one both read as empty and get the same answer. The entry
        // is not removed on success, so asking again signs in again with a new token.
        if (name.isEmpty() || !m_accounts.contains(name))
            return fail(QStringLiteral("等待授权"));
        return ok(signInData(m_accounts.value(name)));
    }
    return {404, "no such path", "text/plain"};
}

} // namespace peers
