#pragma once

#include <QString>

namespace os {

// While alive, relative paths the calling thread opens start in `folder`;
// other threads keep the process's working folder. An unpack that opens and
// moves thousands of files by path then walks only the part inside `folder`.
// entered() is false where a thread cannot have a folder of its own
// (Windows: the working folder belongs to the process; a sandbox that
// refuses it); the caller then uses full paths.
class ThreadFolderScope {
public:
    explicit ThreadFolderScope(const QString& folder);
    ~ThreadFolderScope();
    ThreadFolderScope(const ThreadFolderScope&) = delete;
    ThreadFolderScope& operator=(const ThreadFolderScope&) = delete;

    bool entered() const { return m_previous >= 0; }

private:
    int m_previous = -1; // the folder to return to
};

} // namespace os
