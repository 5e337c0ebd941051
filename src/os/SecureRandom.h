#pragma once

#include <QByteArray>

namespace os {

// Cryptographically strong random bytes; safe from any thread. The process
// aborts if the system generator fails, since no safe fallback exists.
QByteArray randomBytes(qsizetype count);

} // namespace os
