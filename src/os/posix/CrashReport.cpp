#include "os/CrashReport.h"

#include <QByteArray>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace os {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 64;

// Fixed at installation; the handler reads them and allocates nothing.
QByteArray g_reportPath;
QByteArray g_runLogPath;
QByteArray g_lineHead;   // "程序崩溃: 信号 "
QByteArray g_lineMiddle; // ", 报告 <path>; 栈:"
alignas(16) char g_alternateStack[64 * 1024];

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void writeText(int fd, const char* text) {
    writeAll(fd, text, std::strlen(text));
}

// Decimal or hexadecimal digits of a number, written without the C library's formatting.
void writeNumber(int fd, unsigned long long value, unsigned base) {
    char digits[24];
    int at = sizeof digits;
    do {
        digits[--at] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0 && at > 0);
    if (base == 16)
        writeText(fd, "0x");
    writeAll(fd, digits + at, sizeof digits - static_cast<size_t>(at));
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    default:
        return "SIGABRT";
    }
}

void onFatalSignal(int signal) {
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);

    const int report =
        ::open(g_reportPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (report >= 0) {
        writeText(report, "signal ");
        writeNumber(report, static_cast<unsigned>(signal), 10);
        writeText(report, " (");
        writeText(report, signalName(signal));
        writeText(report, ")\n");
        backtrace_symbols_fd(frames, count, report);
        ::close(report);
    }

    const int log =
        ::open(g_runLogPath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log >= 0) {
        writeAll(log, g_lineHead.constData(), static_cast<size_t>(g_lineHead.size()));
        writeNumber(log, static_cast<unsigned>(signal), 10);
        writeText(log, " (");
        writeText(log, signalName(signal));
        writeText(log, ")");
        writeAll(log, g_lineMiddle.constData(), static_cast<size_t>(g_lineMiddle.size()));
        for (int i = 0; i < count; ++i) {
            writeText(log, " ");
            writeNumber(log, reinterpret_cast<unsigned long long>(frames[i]), 16);
        }
        writeText(log, "\n");
        ::close(log);
    }
    // The handler was reset on entry: the signal now ends the process as it would have.
    ::raise(signal);
}

} // namespace

void installCrashReporter(const QString& reportPath, const QString& runLogPath) {
    g_reportPath = reportPath.toLocal8Bit();
    g_runLogPath = runLogPath.toLocal8Bit();
    g_lineHead = QStringLiteral("程序崩溃: 信号 ").toUtf8();
    g_lineMiddle = QStringLiteral(", 报告 %1; 栈:").arg(reportPath).toUtf8();
    // The first backtrace loads what it needs; in the handler it must not have to.
    void* warmUp[1];
    backtrace(warmUp, 1);

    // A stack overflow leaves no stack to report it on but this one.
    stack_t alternate{};
    alternate.ss_sp = g_alternateStack;
    alternate.ss_size = sizeof g_alternateStack;
    sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals)
        sigaction(signal, &action, nullptr);
}

QString crashReportSuffix() {
    return QStringLiteral(".txt");
}

} // namespace os
