#include "launch/Xxtea.h"

#include <QtEndian>
#include <array>
#include <vector>

namespace launch {

namespace {

constexpr quint32 kDelta = 0x9E3779B9;
using Key = std::array<quint32, 4>;

Key keyWords(QByteArrayView key) {
    QByteArray padded = key.first(std::min<qsizetype>(16, key.size())).toByteArray();
    padded.resize(16, '\0');
    Key words{};
    for (int i = 0; i < 4; ++i)
        words[i] = qFromLittleEndian<quint32>(padded.constData() + 4 * i);
    return words;
}

quint32 mx(quint32 sum, quint32 y, quint32 z, quint32 p, quint32 e, const Key& k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

QByteArray toBytes(const std::vector<quint32>& v) {
    QByteArray bytes(static_cast<qsizetype>(v.size() * 4), Qt::Uninitialized);
    for (size_t i = 0; i < v.size(); ++i)
        qToLittleEndian(v[i], bytes.data() + 4 * i);
    return bytes;
}

} // namespace

QByteArray XxteaEncrypt(QByteArrayView data, QByteArrayView key) {
    if (data.isEmpty())
        return {};
    const size_t m = static_cast<size_t>((data.size() + 3) / 4);
    QByteArray padded = data.toByteArray();
    padded.resize(static_cast<qsizetype>(m * 4), '\0');
    std::vector<quint32> v(m + 1);
    for (size_t i = 0; i < m; ++i)
        v[i] = qFromLittleEndian<quint32>(padded.constData() + 4 * i);
    v[m] = static_cast<quint32>(data.size());

    const Key k = keyWords(key);
    const quint32 n = static_cast<quint32>(v.size());
    quint32 rounds = 6 + 52 / n;
    quint32 sum = 0;
    quint32 z = v[n - 1];
    while (rounds-- > 0) {
        sum += kDelta;
        const quint32 e = (sum >> 2) & 3;
        quint32 p = 0;
        for (; p < n - 1; ++p) {
            const quint32 y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        const quint32 y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, k);
    }
    return toBytes(v);
}

std::optional<QByteArray> XxteaDecrypt(QByteArrayView cipher, QByteArrayView key) {
    if (cipher.isEmpty())
        return QByteArray();
    if (cipher.size() % 4 != 0 || cipher.size() < 8)
        return std::nullopt;
    std::vector<quint32> v(static_cast<size_t>(cipher.size() / 4));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = qFromLittleEndian<quint32>(cipher.data() + 4 * i);

    const Key k = keyWords(key);
    const quint32 n = static_cast<quint32>(v.size());
    const quint32 rounds = 6 + 52 / n;
    quint32 sum = rounds * kDelta;
    quint32 y = v[0];
    while (sum != 0) {
        const quint32 e = (sum >> 2) & 3;
        quint32 p = n - 1;
        for (; p > 0; --p) {
            const quint32 z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        const quint32 z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, k);
        sum -= kDelta;
    }

    const quint32 length = v.back();
    const quint64 dataBytes = (quint64(n) - 1) * 4;
    if (length > dataBytes || length + 4 <= dataBytes)
        return std::nullopt;
    v.pop_back();
    return toBytes(v).left(static_cast<qsizetype>(length));
}

} // namespace launch
