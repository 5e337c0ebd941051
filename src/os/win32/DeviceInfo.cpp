/*
 * Answers questions about the machine: its name, processor feature bits and Windows bitness.
 */
#include "os/DeviceInfo.h"

#include <cpuid.h>
#include <windows.h>

namespace os {

QString computerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size))
        return {};
    return QString::fromWCharArray(name, static_cast<qsizetype>(size)).left(15);
}

qint32 processorFeatureFlags() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // CPUID leaf 1; a set bit 31 makes the signed result negative.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return static_cast<qint32>(ecx);
    return 0;
}

bool IsWindows64() {
#ifdef _WIN64
    return true;
#else
    // A 32-bit process runs under WOW64 only on 64-bit Windows.
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
#endif
}

} // namespace os
