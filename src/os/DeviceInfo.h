#pragma once

#include <QString>

namespace os {

// The computer's name as Windows networking knows it (at most 15 characters).
QString computerName();
// CPUID leaf 1 ECX (the processor's feature flags); 0 off x86.
qint32 processorFeatureFlags();

} // namespace os
