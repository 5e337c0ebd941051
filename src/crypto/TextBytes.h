#pragma once

#include <QByteArray>
#include <QString>

namespace crypto {

// Two bytes per UTF-16 code unit, low byte first; no terminator, no BOM.
QByteArray utf16leBytes(const QString& text);
// The inverse; a final odd byte is dropped.
QString fromUtf16leBytes(QByteArrayView bytes);

} // namespace crypto
