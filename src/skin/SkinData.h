#pragma once

#include "base/Result.h"
#include "config/KeyRing.h"
#include "skin/StreamLimits.h"

namespace ui {

// The skin's component stream as a launcher carries it: the byte range the
// appended configuration names, deciphered with SkinKey and inflated (zlib).
base::Result<QByteArray> readSkinData(const QString& launcherPath, const config::KeyRing& keys);

// The zlib stream inflated; fails on damaged data or when the result would
// pass `limit` bytes.
base::Result<QByteArray> inflateZlib(QByteArrayView compressed,
                                     qint64 limit = limits::kMaxInflatedSkin);

} // namespace ui
