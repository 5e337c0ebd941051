#pragma once

#include <QByteArray>
#include <optional>

namespace launch {

// XXTEA over the data words followed by one word holding the data length.
// The key is zero-padded (or cut) to 16 bytes.
QByteArray XxteaEncrypt(QByteArrayView data, QByteArrayView key);
// Nothing when the ciphertext is not a whole number of words or its length
// word does not fit the ciphertext.
std::optional<QByteArray> XxteaDecrypt(QByteArrayView cipher, QByteArrayView key);

} // namespace launch
