#pragma once

#include <QByteArray>
#include <QString>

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
// The same for a code page named by the text itself (a web page's or a
// reply's charset: 936 for GBK, 54936 for GB18030).
QString fromCodePage(unsigned codePage, QByteArrayView bytes);

inline constexpr unsigned kGb18030CodePage = 54936;

} // namespace os
