/*
 * Describes the machine through Qt's system information and, on x86, the CPUID instruction.
 */
#include "os/DeviceInfo.h"

#include <QSysInfo>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace os {

QString computerName() {
    // A longer host name is cut to its first 15 characters.
    return QSysInfo::machineHostName().left(15);
}

qint32 processorFeatureFlags() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Leaf 1 reports feature bits; other processors give 0.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return static_cast<qint32>(ecx);
#endif
    return 0;
}

bool IsWindows64() {
    return QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
}

} // namespace os
