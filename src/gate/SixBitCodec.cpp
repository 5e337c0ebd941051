/*
 * Packs three bytes into four alphabet characters and back, with '=' filling a short last group.
 * The constructor builds both lookup tables from one alphabet, so text decodes correctly only with
 * the alphabet that encoded it.
 */
#include "gate/SixBitCodec.h"

namespace gate {

SixBitCodec::SixBitCodec(QByteArrayView alphabet) {
    Q_ASSERT(alphabet.size() == 64);
    for (int i = 0; i < 64; ++i) {
        m_alphabet[i] = alphabet[i];
        // Characters outside the alphabet keep the table's initial 0, so decode() reads them as
        // zero bits instead of failing.
        m_values[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
    }
}

QByteArray SixBitCodec::encode(QByteArrayView bytes) const {
    QByteArray text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    const auto byteAt = [&](qsizetype i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        const unsigned b0 = byteAt(i), b1 = byteAt(i + 1), b2 = byteAt(i + 2);
        // Missing bytes count as 0. The single byte 65 gives 65 >> 2 = 16 and (65 & 3) << 4 = 16:
        // character 16 of the alphabet twice, then two '='.
        const qsizetype present = std::min<qsizetype>(3, bytes.size() - i);
        text.append(m_alphabet[b0 >> 2]);
        text.append(m_alphabet[((b0 & 3) << 4) | (b1 >> 4)]);
        text.append(present > 1 ? m_alphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=');
        text.append(present > 2 ? m_alphabet[b2 & 63] : '=');
    }
    return text;
}

QByteArray SixBitCodec::decode(QByteArrayView text) const {
    QByteArray bytes;
    bytes.reserve(text.size() / 4 * 3);
    qsizetype i = 0;
    for (;;) {
        while (i < text.size() && (text[i] == '\r' || text[i] == '\n'))
            ++i;
        if (i + 4 > text.size())
            break;
        const auto value = [&](qsizetype k) {
            return static_cast<unsigned>(m_values[static_cast<unsigned char>(text[i + k])]);
        };
        const unsigned a = value(0), b = value(1), c = value(2), d = value(3);
        const bool thirdPad = text[i + 2] == '=';
        const bool fourthPad = text[i + 3] == '=';
        // The same group read back: a and b are both 16, so (16 << 2) | (16 >> 4) = 65, and the
        // two '=' suppress the other bytes.
        bytes.append(static_cast<char>((a << 2) | (b >> 4)));
        if (!thirdPad)
            bytes.append(static_cast<char>(((b & 15) << 4) | (c >> 2)));
        if (!thirdPad && !fourthPad)
            bytes.append(static_cast<char>(((c & 3) << 6) | d));
        i += 4;
    }
    return bytes;
}

QByteArray SixBitCodec::EncodeString(const QString& text) const {
    return encode(text.toUtf8());
}

QString SixBitCodec::DecodeString(QByteArrayView text) const {
    return QString::fromUtf8(decode(text));
}

} // namespace gate
