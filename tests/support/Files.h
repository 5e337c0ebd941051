#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// The file's bytes; empty when it cannot be read.
QByteArray readFileBytes(const QString& path);
// Writes the file anew, creating its folder; false on failure.
bool writeFileBytes(const QString& path, const QByteArray& bytes);

} // namespace testsupport
