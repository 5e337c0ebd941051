#pragma once

#include <QStringList>

namespace os {

// Full paths of the plain files (not folders) matching the mask of
// `pathWithMask` ("<folder>/*.exe"), in the order the file system gives them.
QStringList ListFiles(const QString& pathWithMask);

} // namespace os
