/*
 * Switches the calling thread to UTF-8 character handling while the object lives; without that
 * locale nothing changes.
 */
#include "os/Utf8NameScope.h"

#include <clocale>
#include <locale.h>

namespace os {

Utf8NameScope::Utf8NameScope() {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!utf8)
        return;
    m_utf8 = utf8;
    m_previous = uselocale(utf8);
}

Utf8NameScope::~Utf8NameScope() {
    if (!m_utf8)
        return;
    // The old locale returns first, because one in use must not be freed.
    uselocale(static_cast<locale_t>(m_previous));
    freelocale(static_cast<locale_t>(m_utf8));
}

} // namespace os
