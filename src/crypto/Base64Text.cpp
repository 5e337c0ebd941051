/*
 * Converts between raw bytes and Base64 text, encoding through Qt and decoding through a table
 * built at compile time. The decoder has no error result, so a caller that must refuse bad text
 * has to test it before the call.
 */
#include "crypto/Base64Text.h"

#include <array>

namespace crypto {

namespace {

constexpr std::array<unsigned char, 256> decodingTable() {
    std::array<unsigned char, 256> table{};
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned char i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}

} // namespace

QByteArray toBase64Text(QByteArrayView bytes) {
    return bytes.toByteArray().toBase64();
}

QByteArray fromBase64Text(QByteArrayView text) {
    static constexpr auto table = decodingTable();
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    for (qsizetype group = 0; group + 4 <= text.size(); group += 4) {
        unsigned value = 0;
        int digits = 0;
        while (digits < 4 && text[group + digits] != '=') {
            value = value << 6 | table[static_cast<unsigned char>(text[group + digits])];
            ++digits;
        }
        // Left-aligns a short group in 24 bits: "QQ==" gives the digits 16 and 16, so value is
        // 0x410, shifted by 12 to 0x410000, whose top byte is 'A'.
        value <<= 6 * (4 - digits);
        // Two digits give one byte, three give two, four give three.
        for (int i = 0; i < digits - 1; ++i)
            out.append(static_cast<char>(value >> (16 - 8 * i) & 0xff));
    }
    return out;
}

} // namespace crypto
