// Debugger output against Wine's debugger events: a child of this program
// writes, this program is its debugger.

#include "os/DebugOutput.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

// A process start under Wine takes seconds.
constexpr DWORD kChildTimeoutMs = 60000;

const QStringList kDebugTexts = {
    QStringLiteral("launcher started"),
    QStringLiteral("游戏登陆器 服务器列表\r\n"),
    QStringLiteral("tab\tand a long tail ") + QString(500, QLatin1Char('x')),
};

// The text of a debug-string event as the debugger reads it from the child.
QString debugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
    const qsizetype unit = info.fUnicode ? 2 : 1;
    QByteArray bytes(info.nDebugStringLength * unit, '\0');
    SIZE_T read = 0;
    if (!ReadProcessMemory(process, info.lpDebugStringData, bytes.data(), bytes.size(), &read))
        return QStringLiteral("<unreadable>");
    bytes.truncate(static_cast<qsizetype>(read));
    QString text =
        info.fUnicode
            ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2)
            : QString::fromLocal8Bit(bytes);
    while (text.endsWith(QChar(u'\0')))
        text.chop(1);
    return text;
}

// Starts a child case of this program under this thread as its debugger and
// gathers what it writes to the debugger until it ends.
QStringList debugStringsOf(const QString& testName) {
    std::wstring commandLine =
        L"\"" + QCoreApplication::applicationFilePath().toStdWString() + L"\"";
    const QStringList arguments = {
        QStringLiteral("--gtest_also_run_disabled_tests"),
        QStringLiteral("--gtest_filter=Win32DebugOutputChild.DISABLED_") + testName,
    };
    for (const QString& argument : arguments)
        commandLine += L" " + argument.toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                        DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &startup, &child)) {
        ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
        return {};
    }
    QStringList strings;
    bool ended = false;
    DEBUG_EVENT event{};
    while (!ended && WaitForDebugEvent(&event, kChildTimeoutMs)) {
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile)
                CloseHandle(event.u.LoadDll.hFile);
            break;
        case OUTPUT_DEBUG_STRING_EVENT:
            strings.append(debugString(child.hProcess, event.u.DebugString));
            break;
        case EXCEPTION_DEBUG_EVENT:
            // The initial breakpoint is the debugger's; any other exception is the child's own.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            ended = true;
            EXPECT_EQ(event.u.ExitProcess.dwExitCode, 0u);
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    EXPECT_TRUE(ended) << "the child did not end";
    if (!ended)
        TerminateProcess(child.hProcess, 1);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return strings;
}

} // namespace

// Runs as a separate process of this test program, under the case below as its debugger.
TEST(Win32DebugOutputChild, DISABLED_WritesEachText) {
    for (const QString& text : kDebugTexts)
        os::debugOutput(text);
}

TEST(Win32DebugOutput, ReachesTheDebuggerInOrder) {
    const QStringList received = debugStringsOf(QStringLiteral("WritesEachText"));
    // A debugger that does not ask for wide text gets it in the ANSI code page
    // (936 for the Chinese line under the tests' zh_CN locale); other lines
    // may come between.
    QStringList expected;
    for (const QString& text : kDebugTexts)
        expected.append(QString::fromLocal8Bit(text.toLocal8Bit()));
    QStringList ours;
    for (const QString& text : received)
        if (expected.contains(text))
            ours.append(text);
    EXPECT_EQ(ours.join(QLatin1Char('|')).toStdString(),
              expected.join(QLatin1Char('|')).toStdString())
        << "all that came: " << received.join(QLatin1Char('|')).toStdString();
    // Without a debugger the text goes nowhere and the call returns.
    EXPECT_FALSE(IsDebuggerPresent());
    os::debugOutput(kDebugTexts.first());
}
