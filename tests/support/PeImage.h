#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// A minimal Windows executable image whose version resource carries the given
// texts, with the translation entry naming `language` and `codePage`.
QByteArray peWithVersion(const QString& description, const QString& version,
                         quint16 language = 0x0804, quint16 codePage = 0x04b0,
                         bool pe32Plus = false);

} // namespace testsupport
