#pragma once

#include "base/Result.h"

#include <QString>

namespace os {

// Moves `from` over `to` in one step, replacing `to` when it exists: a reader
// sees the old file or the new one, never a mix. Both are on one volume.
base::Status replaceFile(const QString& from, const QString& to);

} // namespace os
