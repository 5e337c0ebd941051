/*
 * Leaves a minidump and a run-log line behind when an exception goes unhandled. Installation
 * prepares both paths and the fixed text as globals; at a crash the filter writes the dump first,
 * then the log line, and failing to open one file does not stop the other.
 */
#include "os/CrashReport.h"

#include <QByteArray>
#include <string>
// clang-format off
#include <windows.h>
#include <dbghelp.h>
// clang-format on

namespace os {

namespace {

// Fixed at installation; the filter reads them and allocates nothing.
std::wstring g_reportPath;
std::wstring g_runLogPath;
QByteArray g_lineHead;   // "程序崩溃: 异常 "
QByteArray g_lineMiddle; // ", 报告 <path>\r\n"

void append(HANDLE file, const char* data, DWORD size) {
    // WriteFile needs somewhere to put the count when no OVERLAPPED is given.
    DWORD written = 0;
    WriteFile(file, data, size, &written, nullptr);
}

// Fills the buffer from its end, lowest digit first: 0xC0000005 takes eight digits and the prefix,
// so the ten bytes from index 8 on are written. Zero still gives 0x0.
void appendHex(HANDLE file, unsigned long long value) {
    char digits[2 + 16];
    int at = sizeof digits;
    do {
        digits[--at] = "0123456789ABCDEF"[value & 0xf];
        value >>= 4;
    } while (value > 0 && at > 2);
    digits[--at] = 'x';
    digits[--at] = '0';
    append(file, digits + at, static_cast<DWORD>(sizeof digits - at));
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
    const HANDLE dump = CreateFileW(g_reportPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (dump != INVALID_HANDLE_VALUE) {
        MINIDUMP_EXCEPTION_INFORMATION information{};
        information.ThreadId = GetCurrentThreadId();
        information.ExceptionPointers = exception;
        // FALSE because the exception pointers are addresses in this same process.
        information.ClientPointers = FALSE;
        MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), dump, MiniDumpNormal,
                          &information, nullptr, nullptr);
        CloseHandle(dump);
    }
    // Append access puts each write at the log's current end; the sharing flags tolerate other
    // open readers and writers.
    const HANDLE log =
        CreateFileW(g_runLogPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log != INVALID_HANDLE_VALUE) {
        append(log, g_lineHead.constData(), static_cast<DWORD>(g_lineHead.size()));
        appendHex(log, exception->ExceptionRecord->ExceptionCode);
        append(log, " @ ", 3);
        appendHex(log, reinterpret_cast<ULONG_PTR>(exception->ExceptionRecord->ExceptionAddress));
        append(log, g_lineMiddle.constData(), static_cast<DWORD>(g_lineMiddle.size()));
        CloseHandle(log);
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void installCrashReporter(const QString& reportPath, const QString& runLogPath) {
    g_reportPath = reportPath.toStdWString();
    g_runLogPath = runLogPath.toStdWString();
    g_lineHead = QStringLiteral("程序崩溃: 异常 ").toUtf8();
    // As the run log writes its lines on Windows.
    g_lineMiddle = QStringLiteral(", 报告 %1\r\n").arg(reportPath).toUtf8();
    // Registered last, so the filter finds the paths and text already set.
    SetUnhandledExceptionFilter(onUnhandledException);
}

QString crashReportSuffix() {
    return QStringLiteral(".dmp");
}

} // namespace os
