#include "os/ScriptStart.h"

#include <string>
#include <windows.h>

namespace os {

int startScript(const QString& scriptPath, const QString& workingFolder) {
    // Quoted, so a temporary folder with spaces still names one file and the
    // script's own `del %0` finds itself.
    std::wstring commandLine = L"\"" + scriptPath.toStdWString() + L"\"";
    const std::wstring folder = workingFolder.toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, IDLE_PRIORITY_CLASS,
                        nullptr, folder.c_str(), &startup, &process))
        return static_cast<int>(GetLastError());
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

} // namespace os
