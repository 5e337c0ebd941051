/*
 * Reads a file that other processes may keep writing, renaming or deleting. One handle serves both
 * sequential reads, which advance the file pointer, and positioned reads, which put it back.
 * Failed opens and reads leave their reason in m_error.
 */
#include "os/SharedReadFile.h"

#include <QDir>
#include <algorithm>
#include <windows.h>

namespace os {

namespace {

HANDLE handleOf(qintptr value) {
    return reinterpret_cast<HANDLE>(value);
}

// The default argument is evaluated at the call, so call it before anything else can overwrite the
// thread's last error.
QString systemError(DWORD error = GetLastError()) {
    return qt_error_string(static_cast<int>(error));
}

// ReadFile takes 32-bit counts.
DWORD chunkOf(qint64 count) {
    return static_cast<DWORD>(std::min<qint64>(count, 1 << 30));
}

} // namespace

SharedReadFile::~SharedReadFile() {
    close();
}

void SharedReadFile::close() {
    // -1 marks a closed file, which makes a second close do nothing.
    if (m_handle >= 0) {
        CloseHandle(handleOf(m_handle));
        m_handle = -1;
    }
}

bool SharedReadFile::open(const QString& path) {
    // The previous file is closed even if the new one then fails to open.
    close();
    m_path = path;
    const QString native = QDir::toNativeSeparators(path);
    const HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Saved now because GetFileAttributesW may replace it.
        const DWORD error = GetLastError();
        // A folder cannot be opened this way; say so rather than "access denied".
        const DWORD attributes =
            GetFileAttributesW(reinterpret_cast<const wchar_t*>(native.utf16()));
        m_error = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                      ? QStringLiteral("is a folder")
                      : systemError(error);
        return false;
    }
    m_handle = reinterpret_cast<qintptr>(handle);
    m_error.clear();
    return true;
}

qint64 SharedReadFile::size() const {
    LARGE_INTEGER size{};
    if (m_handle < 0 || !GetFileSizeEx(handleOf(m_handle), &size))
        return -1;
    return size.QuadPart;
}

// Succeeds only when all count bytes arrive; on failure the buffer may be partly filled.
bool SharedReadFile::readRange(qint64 position, char* into, qint64 count) {
    // A positioned read moves the file pointer; readNext goes on where it was.
    const LARGE_INTEGER zero{};
    LARGE_INTEGER here{};
    if (!SetFilePointerEx(handleOf(m_handle), zero, &here, FILE_CURRENT)) {
        m_error = systemError();
        return false;
    }
    qint64 done = 0;
    while (done < count) {
        // The offset is split into 32-bit halves: position 0x140000000 gives Offset 0x40000000 and
        // OffsetHigh 1.
        const quint64 at = static_cast<quint64>(position + done);
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        const BOOL read =
            ReadFile(handleOf(m_handle), into + done, chunkOf(count - done), &got, &where);
        if (!read || got == 0) {
            // With an offset given, reading at the end fails with ERROR_HANDLE_EOF rather than
            // returning zero bytes, so both count as an early end.
            m_error = read || GetLastError() == ERROR_HANDLE_EOF
                          ? QStringLiteral("the file ended early")
                          : systemError();
            break;
        }
        done += got;
    }
    // Also reached after a failed read, so the sequential position is restored either way.
    SetFilePointerEx(handleOf(m_handle), here, nullptr, FILE_BEGIN);
    return done == count;
}

// Returns fewer bytes than asked only at the end of the file, and 0 once nothing is left. An error
// gives -1 even if earlier chunks were read.
qint64 SharedReadFile::readNext(char* buffer, qint64 maxCount) {
    if (m_handle < 0)
        return -1;
    qint64 done = 0;
    while (done < maxCount) {
        DWORD got = 0;
        if (!ReadFile(handleOf(m_handle), buffer + done, chunkOf(maxCount - done), &got, nullptr)) {
            m_error = systemError();
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace os
