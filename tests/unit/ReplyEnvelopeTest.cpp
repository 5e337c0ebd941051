/*
 * Checks how a server's reply is sorted into a status and what text the player sees for it. A
 * reply must be one JSON object; its message is then searched for words that mean "exists" or
 * "success", and a success also needs data of the expected kind.
 */
#include "platform/ReplyEnvelope.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using platform::ReplyEnvelope;
using Status = ReplyEnvelope::Status;
using DataKind = ReplyEnvelope::DataKind;

TEST(ReplyEnvelope, TellsEachReplyAndWhatThePlayerIsTold) {
    // DataKind::Any accepts text and even null, but the member has to be present; DataKind::Object
    // accepts an object only. The failure word appears only in front of an "exists" message. A
    // refusal shows the server's message alone, which is empty when msg is missing or is not a
    // string.
    const struct {
        const char* reply;
        DataKind expected;
        Status status;
        const char* failureText; // with the failure word "注册失败"
    } cases[] = {
        {"not json", DataKind::Any, Status::NotAnObject, "连接服务器失败."},
        {R"([{"msg":"成功"}])", DataKind::Any, Status::NotAnObject, "连接服务器失败."},
        {R"({"msg":"成功","data":{}} trailing)", DataKind::Any, Status::NotAnObject,
         "连接服务器失败."},
        {R"({"msg":"账号已存在"})", DataKind::Any, Status::AccountExists, "注册失败，账号已存在"},
        // "Exists" wins over "success".
        {R"({"msg":"成功但账号已存在","data":{}})", DataKind::Object, Status::AccountExists,
         "注册失败，成功但账号已存在"},
        {R"({"msg":"登录成功"})", DataKind::Any, Status::NoData, "获取令牌错误！"},
        {R"({"msg":"登录成功","data":"text"})", DataKind::Object, Status::NoData, "获取令牌错误！"},
        {R"({"msg":"登录成功","data":"text"})", DataKind::Any, Status::Succeeded, ""},
        {R"({"msg":"登录成功","data":null})", DataKind::Any, Status::Succeeded, ""},
        {R"({"msg":"成功","data":{"user_id":"7"}})", DataKind::Object, Status::Succeeded, ""},
        {R"({"msg":"密码错误","data":{}})", DataKind::Object, Status::Refused, "密码错误"},
        {R"({"msg":7,"data":{}})", DataKind::Any, Status::Refused, ""},
        {R"({"data":{}})", DataKind::Any, Status::Refused, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const ReplyEnvelope envelope = ReplyEnvelope::read(QString::fromUtf8(c.reply), c.expected);
        EXPECT_EQ(envelope.status, c.status);
        EXPECT_EQ(envelope.failureText(QStringLiteral("注册失败")),
                  QString::fromUtf8(c.failureText));
    }
}

TEST(ReplyEnvelope, KeepsTheMessageAndTheDataAsSent) {
    const ReplyEnvelope envelope = ReplyEnvelope::read(
        QStringLiteral("{\"msg\":\"登录\\r\\n成功\",\"data\":{\"user_id\":7}}"), DataKind::Object);
    ASSERT_EQ(envelope.status, Status::Succeeded);
    // The line break inside the message neither hides the success word nor gets trimmed.
    EXPECT_EQ(envelope.msg, QStringLiteral("登录\r\n成功"));
    // QJsonValue's toInt gives 0 for a string, so 7 also shows that the number was not turned into
    // text.
    EXPECT_EQ(envelope.data.toObject().value(QLatin1String("user_id")).toInt(), 7);
}
