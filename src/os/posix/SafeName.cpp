/*
 * No name is reserved here, so the reason is always empty.
 */
#include "os/SafeName.h"

namespace os {

QString reservedNameReason(const QString&) {
    return {};
}

} // namespace os
