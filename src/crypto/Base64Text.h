#pragma once

#include <QByteArray>

namespace crypto {

// Standard alphabet, '=' padding, no line breaks.
QByteArray toBase64Text(QByteArrayView bytes);

// Reads whole groups of four characters, each ending at its first '=';
// characters after the last whole group are ignored and characters outside
// the alphabet count as zero bits.
QByteArray fromBase64Text(QByteArrayView text);

} // namespace crypto
