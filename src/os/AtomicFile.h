#pragma once

#include "base/Result.h"

#include <QByteArrayView>
#include <QSaveFile>

namespace os {

// A file rewritten as a whole. The bytes go to a temporary file beside the
// target and every write is checked; only a complete file is synced to the
// disk and renamed over the target, so a full disk or a kill leaves the old
// file as it was. Without commit() the target is not touched.
class AtomicFile {
public:
    explicit AtomicFile(const QString& path);

    // The whole content in one go.
    static base::Status write(const QString& path, QByteArrayView content);

    // False once a write has failed; the bytes after it are dropped.
    bool append(QByteArrayView bytes);
    // Replaces the target, or gives the reason of the first failure.
    base::Status commit();

private:
    QSaveFile m_file;
    QString m_failure;
};

} // namespace os
