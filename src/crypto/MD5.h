#pragma once

#include "base/Result.h"

#include <QString>

namespace crypto {

// Hashes one byte per UTF-16 code unit: the unit itself below 0x80, else '?'.
QString MD5LowerHex(const QString& text);
// Hashes the text in the 8-bit code page; upper-case digits.
QString MD5UpperHex(const QString& text);
// Hashes the whole file in 102400-byte blocks while others may write it.
base::Result<QString> MD5FileHex(const QString& fileName);

inline constexpr qint64 kMD5FileBlockSize = 102400;

} // namespace crypto
