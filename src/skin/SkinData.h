#pragma once

#include "app/core/CipherWrappers.h"
#include "base/Result.h"
#include "skin/StreamLimits.h"

namespace ui {

// The skin's component stream as a launcher carries it: the byte range the
// appended configuration names, deciphered with SkinKey and inflated (zlib).
base::Result<QByteArray> readSkinData(const QString& launcherPath, const core::KeyRing& keys);

// The zlib stream inflated; fails on damaged data or when the result would
// pass `limit` bytes.
base::Result<QByteArray> inflateZlib(QByteArrayView compressed,
                                     qint64 limit = limits::kMaxInflatedSkin);

} // namespace ui
