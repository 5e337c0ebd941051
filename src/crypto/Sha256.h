#pragma once

#include "base/Result.h"

#include <QString>

namespace crypto {

// Lower-case hex SHA-256 of the bytes.
QString sha256Hex(QByteArrayView bytes);
// The same of a whole file, read while others may write it.
base::Result<QString> sha256FileHex(const QString& fileName);
// 64 hex digits, either case.
bool isSha256Hex(const QString& text);

} // namespace crypto
