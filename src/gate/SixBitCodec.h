#pragma once

#include <QByteArray>
#include <QString>
#include <array>

namespace gate {

// The gate's Base64-like text encoding over its own 64-character alphabet.
class SixBitCodec {
public:
    // `alphabet`: 64 distinct characters, '=' not among them.
    explicit SixBitCodec(QByteArrayView alphabet);

    QByteArray encode(QByteArrayView bytes) const;
    // Groups of four; CR or LF where a group begins is skipped; decoding goes
    // on after a padded group; a final partial group is ignored.
    QByteArray decode(QByteArrayView text) const;

    // The 6-bit encoding of the text's UTF-8 bytes.
    QByteArray EncodeString(const QString& text) const;
    QString DecodeString(QByteArrayView text) const;

private:
    std::array<char, 64> m_alphabet{};
    std::array<unsigned char, 256> m_values{};
};

} // namespace gate
