/*
 * Describes the message record as one table of field names, offsets and members, and leaves the
 * byte conversion to the config record functions.
 */
#include "gate/DefaultMessage.h"

namespace gate {

const config::RecordFields<TDefaultMessage>& TDefaultMessage::fields() {
    using R = TDefaultMessage;
    // Changing an offset changes the layout of the encoded message.
    static const config::RecordFields<R> table = {
        {"Recog", 0, &R::Recog}, {"Ident", 4, &R::Ident},    {"Param", 6, &R::Param},
        {"Tag", 8, &R::Tag},     {"Series", 10, &R::Series},
    };
    return table;
}

TDefaultMessage TDefaultMessage::fromBytes(QByteArrayView bytes) {
    return config::decodeRecord<TDefaultMessage>(bytes);
}

QByteArray TDefaultMessage::toBytes() const {
    return config::encodeRecord(*this);
}

} // namespace gate
