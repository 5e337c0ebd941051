/*
 * Turns text into UTF-16LE bytes and back by shifts and masks, so the result does not depend on
 * the machine's byte order.
 */
#include "crypto/TextBytes.h"

namespace crypto {

QByteArray utf16leBytes(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xff));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

QString fromUtf16leBytes(QByteArrayView bytes) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    // The unsigned casts stop bytes from 0x80 up from sign-extending into the other half: 0xAC,
    // 0x20 gives U+20AC.
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                              static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return text;
}

} // namespace crypto
