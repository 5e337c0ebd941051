#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

namespace update {

// True when some part of the remote version is above the local part at the
// same position. An empty local version always needs the update; empty
// remote parts are skipped; a local part above the remote one does not stop
// the comparison, so local 2.0 against remote 1.5 needs the update.
bool CheckVersionNeedUpate(const QString& Local, const QString& Remote);

// The member "version" of a version document, as text; numbers as written
// by a JSON writer (3, 1.5). Fails when the text is not a JSON object or
// names no version (a text or a number).
base::Result<QString> ReadVersionDocument(const QByteArray& text);

// The reset document of the first-aid run.
inline constexpr char kResetVersionDocument[] = "{\"version\": 0}";

} // namespace update
