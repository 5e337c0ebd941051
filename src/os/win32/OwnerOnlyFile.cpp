#include "os/OwnerOnlyFile.h"

#include <QFile>

namespace os {

// Opens the file for appending, creating it if missing, and returns whether that worked.
bool restrictToOwner(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::Append);
}

} // namespace os
