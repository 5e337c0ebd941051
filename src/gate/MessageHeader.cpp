/*
 * Maps the header to and from its wire bytes through one field table that both directions share.
 */
#include "gate/MessageHeader.h"

namespace gate {

const config::RecordFields<MessageHeader>& MessageHeader::fields() {
    using R = MessageHeader;
    // The offsets leave no gap: four bytes at 0, then two each at 4, 6, 8 and 10, which ends at
    // kSize.
    static const config::RecordFields<R> table = {
        {"Recog", 0, &R::Recog}, {"Ident", 4, &R::Ident},    {"Param", 6, &R::Param},
        {"Tag", 8, &R::Tag},     {"Series", 10, &R::Series},
    };
    return table;
}

MessageHeader MessageHeader::fromBytes(QByteArrayView bytes) {
    return config::decodeRecord<MessageHeader>(bytes);
}

QByteArray MessageHeader::toBytes() const {
    return config::encodeRecord(*this);
}

} // namespace gate
