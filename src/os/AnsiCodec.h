#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The 8-bit "ANSI" code page in which peers and stored files carry text.
// One code page per process, taken from the build settings at start.
namespace os {

inline constexpr unsigned kDefaultAnsiCodePage = 936;

bool isAnsiCodePageSupported(unsigned codePage);
// Returns false (and keeps the current one) for a code page this system cannot convert.
bool setAnsiCodePage(unsigned codePage);
unsigned ansiCodePage();

// Characters the code page cannot represent become '?'.
QByteArray toAnsi(const QString& text);
// Byte sequences that are not valid in the code page become '?'.
QString fromAnsi(QByteArrayView bytes);

inline constexpr unsigned kGb18030CodePage = 54936;
// Text of another code page than the process's (936 for GBK, 54936 for
// GB18030), read as fromAnsi reads; nothing when this system cannot convert it.
std::optional<QString> fromCodePage(unsigned codePage, QByteArrayView bytes);

} // namespace os
