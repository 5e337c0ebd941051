#pragma once

#include <QJsonValue>
#include <QString>

namespace platform {

// The account platform wraps every reply as {"msg": ..., "data": ...}; the
// words in "msg" tell success from failure.
struct ReplyEnvelope {
    enum class Status {
        NotAnObject,   // the reply is no JSON object
        AccountExists, // "msg" says the account exists
        NoData,        // "msg" says success, yet there is no data of the kind asked for
        Succeeded,
        Refused, // any other "msg": the platform's own refusal, in "msg"
    };
    // What a caller takes from "data" on success.
    enum class DataKind { Any, Object };

    static ReplyEnvelope read(const QString& reply, DataKind expected);

    // The message box text of a reply that did not succeed; `failureWord`
    // leads the platform's message when the account exists.
    QString failureText(const QString& failureWord) const;

    Status status = Status::NotAnObject;
    QString msg;
    QJsonValue data; // undefined when the reply has none
};

} // namespace platform
