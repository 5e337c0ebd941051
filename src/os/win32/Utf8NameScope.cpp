#include "os/Utf8NameScope.h"

namespace os {

// Nothing to switch here. The C runtime of this build (msvcrt) has neither
// per-thread locales nor UTF-8 ones; libarchive on Windows converts member
// names through UTF-16 without the locale when they are read and written with
// its wide-character functions, which the archive reader uses on Windows.
Utf8NameScope::Utf8NameScope() = default;
Utf8NameScope::~Utf8NameScope() = default;

} // namespace os
