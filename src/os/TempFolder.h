#pragma once

#include <QString>

namespace os {

// The user's temporary folder, ending in the native separator.
QString tempFolder();

} // namespace os
