/*
 * Passes text to the Windows debug output as UTF-16.
 */
#include "os/DebugOutput.h"

#include <windows.h>

namespace os {

void debugOutput(const QString& text) {
    OutputDebugStringW(reinterpret_cast<const wchar_t*>(text.utf16()));
}

} // namespace os
