#include "platform/SignedRequest.h"

#include "os/AnsiCodec.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// The digest the platform computes: each character above 0x7F counts as "?".
QString platformSign(const QString& text) {
    QByteArray bytes;
    for (QChar c : text)
        bytes.append(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QJsonObject extObject(const QString& entry) {
    return QJsonDocument::fromJson(QByteArray::fromBase64(entry.mid(4).toLatin1())).object();
}

} // namespace

TEST(SignedRequest, SignsRawValuesAndEncodesTheBody) {
    const QString key =
        QStringLiteral("Jptt9AZ6pMS8OTun4JpeRL1gRC2yDnbVDR6KL8TVMoVXGNk0A6LGChgRvGkbtghv");
    const QStringList entries = signedEntries(
        {QStringLiteral("username=玩家 a&b"), QStringLiteral("password=p=1+2"),
         QStringLiteral("platform=pc"), QStringLiteral("Subject=s"), QStringLiteral("cpgameid=9")},
        {QStringLiteral("event=password"), QStringLiteral("game_id=5")}, key);
    ASSERT_EQ(entries.size(), 7);
    QStringList keys;
    for (const QString& entry : entries)
        keys.append(entry.section(QLatin1Char('='), 0, 0));
    // Sorted without regard to case; sign last although it would sort earlier.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("cpgameid"), QStringLiteral("ext"),
                                 QStringLiteral("password"), QStringLiteral("platform"),
                                 QStringLiteral("Subject"), QStringLiteral("username"),
                                 QStringLiteral("sign")}));
    const QString text = entries.mid(0, 6).join(QLatin1Char('&'));
    EXPECT_TRUE(text.contains(QStringLiteral("password=p=1+2&")));
    EXPECT_TRUE(text.contains(QStringLiteral("username=玩家 a&b")));
    EXPECT_EQ(entries.last(), QStringLiteral("sign=") + platformSign(text + key));

    const QByteArray body = formBody(entries);
    EXPECT_TRUE(body.contains("&password=p%3D1%2B2&")) << body.constData();
    EXPECT_TRUE(body.contains("&username=%E7%8E%A9%E5%AE%B6+a%26b&")) << body.constData();
    EXPECT_EQ(formEncode(QStringLiteral("aZ09*-._ ~/")), "aZ09*-._+%7E%2F");
}

TEST(SignedRequest, ExtIsACompactJsonObjectOrNothing) {
    EXPECT_EQ(extEntry({}), QStringLiteral("ext="));
    const QString ext = extEntry({QStringLiteral("event=phone"), QStringLiteral("note=a, \"b\" c"),
                                  QStringLiteral("event=password"), QStringLiteral("name=张三")});
    const QByteArray json = QByteArray::fromBase64(ext.mid(4).toLatin1());
    EXPECT_EQ(json, QJsonDocument::fromJson(json).toJson(QJsonDocument::Compact)); // compact
    EXPECT_TRUE(json.contains("张三")) << "non-ASCII stays as itself";
    const QJsonObject object = extObject(ext);
    EXPECT_EQ(object[u"event"].toString(),
              QStringLiteral("phone")); // the first entry of a name wins
    EXPECT_EQ(object[u"note"].toString(), QStringLiteral("a, \"b\" c"));

    // An empty ext still takes part in sorting and signing.
    const QStringList entries = signedEntries(
        {QStringLiteral("subject=s"), QStringLiteral("agent_id=1")}, {}, QStringLiteral("k"));
    EXPECT_EQ(entries.mid(0, 3), (QStringList{QStringLiteral("agent_id=1"), QStringLiteral("ext="),
                                              QStringLiteral("subject=s")}));
}

TEST(SignedRequest, ReplyTextFollowsTheNamedCharset) {
    const QByteArray utf8 = QStringLiteral("登录成功").toUtf8();
    const QByteArray gbk = QByteArray::fromHex("b5c7c2bcb3c9b9a6"); // 登录成功
    const struct {
        const char* contentType;
        QByteArray body;
        QString text;
    } cases[] = {
        {"application/json; charset=utf-8", utf8, QStringLiteral("登录成功")},
        {"text/html;Charset=\"UTF-8\"", utf8, QStringLiteral("登录成功")},
        // The Chinese charsets, which a Windows Qt cannot read by itself.
        {"application/json; charset=GBK", gbk, QStringLiteral("登录成功")},
        {"application/json;charset=gb2312", gbk, QStringLiteral("登录成功")},
        // GB18030 writes GBK's text as GBK does, even where the system has no
        // GB18030 of its own.
        {"text/html; charset=\"GB18030\"", gbk, QStringLiteral("登录成功")},
        // JSON without a charset is UTF-8.
        {"application/json", utf8, QStringLiteral("登录成功")},
        {"application/problem+json", utf8, QStringLiteral("登录成功")},
        // Any other type without a known charset: every byte is one character.
        {"text/plain", utf8, QString::fromLatin1(utf8)},
        {"text/plain; charset=no-such-set", utf8, QString::fromLatin1(utf8)},
        {"", gbk, QString::fromLatin1(gbk)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replyText(c.body, c.contentType), c.text) << c.contentType;
    // A Thai letter, which GB18030 alone writes (in four bytes), where the
    // system reads GB18030.
    if (os::isAnsiCodePageSupported(os::kGb18030CodePage)) {
        EXPECT_EQ(replyText(QByteArray::fromHex("b5c7c2bc8132ce39"), "text/html; charset=gb18030"),
                  QStringLiteral("登录\u0e01"));
    }
}
