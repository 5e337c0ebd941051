#include "os/ProcessStart.h"

#include <QDir>
#include <algorithm>
#include <string>
#include <windows.h>

namespace os {

namespace {

// One word of a command line as the C runtime's and CommandLineToArgvW's
// parser reads it back: quoted when it holds blanks or quotes, with the
// backslashes before a quote (and before the closing one) doubled.
QString quotedWord(const QString& word) {
    const bool plain = !word.isEmpty() && std::none_of(word.begin(), word.end(), [](QChar c) {
        return QStringView(u" \t\n\v\"").contains(c);
    });
    if (plain)
        return word;
    QString quoted(QLatin1Char('"'));
    qsizetype backslashes = 0;
    for (const QChar c : word) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"'))
            backslashes = backslashes * 2 + 1;
        quoted += QString(backslashes, QLatin1Char('\\')) + c;
        backslashes = 0;
    }
    quoted += QString(backslashes * 2, QLatin1Char('\\')) + QLatin1Char('"');
    return quoted;
}

} // namespace

int startProcess(const QString& program, const QString& argument, const QString& workingFolder) {
    return startProcess(program, QStringList{argument}, workingFolder);
}

int startProcess(const QString& program, const QStringList& arguments,
                 const QString& workingFolder) {
    const QString application = QDir::toNativeSeparators(program);
    QStringList words{quotedWord(application)};
    for (const QString& argument : arguments)
        words.append(quotedWord(argument));
    std::wstring commandLine = words.join(QLatin1Char(' ')).toStdWString();
    const std::wstring folder = QDir::toNativeSeparators(workingFolder).toStdWString();

    // The launcher's own start-up information, with the game client's fill
    // attribute (the window's own show state stays the system's choice).
    STARTUPINFOW startup{};
    GetStartupInfoW(&startup);
    startup.cb = sizeof(startup);
    startup.lpReserved = nullptr;
    startup.cbReserved2 = 0;
    startup.lpReserved2 = nullptr;
    startup.dwFlags = STARTF_USEFILLATTRIBUTE;
    startup.dwFillAttribute = FOREGROUND_INTENSITY | BACKGROUND_BLUE;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    // The application is named, so no part of a path with blanks is taken
    // for the program; no handles are inherited, so none of the launcher's
    // files stays open in the client. Normal priority is asked for: without a
    // class the child of a launcher at idle priority would run at idle too.
    if (!CreateProcessW(reinterpret_cast<const wchar_t*>(application.utf16()), commandLine.data(),
                        nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process))
        return static_cast<int>(GetLastError());
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

// Windows keeps no zombies to reap: a process has ended when it can no longer
// be opened or its handle is signalled.
bool processHasEnded(qint64 pid) {
    const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                       static_cast<DWORD>(pid));
    if (!process)
        return GetLastError() != ERROR_ACCESS_DENIED;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

} // namespace os
