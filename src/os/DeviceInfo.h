#pragma once

#include <QString>

namespace os {

// The computer's name as Windows networking knows it (at most 15 characters).
QString computerName();
// CPUID leaf 1 ECX (the processor's feature flags); 0 off x86.
qint32 processorFeatureFlags();
// Whether the machine runs a 64-bit Windows; elsewhere, whether it is 64-bit.
bool IsWindows64();

} // namespace os
