#pragma once

#include "config/RecordLayout.h"

namespace gate {

// The 12-byte header of every gate message.
struct MessageHeader {
    static constexpr qsizetype kSize = 12;

    qint32 Recog = 0;
    quint16 Ident = 0;
    quint16 Param = 0;
    quint16 Tag = 0;
    quint16 Series = 0;

    static const config::RecordFields<MessageHeader>& fields();
    static MessageHeader fromBytes(QByteArrayView bytes); // at least kSize bytes
    QByteArray toBytes() const;

    friend bool operator==(const MessageHeader&, const MessageHeader&) = default;
};

// Same fields at the same places.
using TDefaultMessage2 = MessageHeader;

} // namespace gate
