#pragma once

namespace os {

// While alive, the calling thread's multibyte text is UTF-8, so an archive
// reader converts member names into the encoding file names use here. Other
// threads are not affected. Windows names are wide characters, which the
// archive reader converts without the C runtime's locale: nothing to do there.
class Utf8NameScope {
public:
    Utf8NameScope();
    ~Utf8NameScope();
    Utf8NameScope(const Utf8NameScope&) = delete;
    Utf8NameScope& operator=(const Utf8NameScope&) = delete;

private:
    void* m_previous = nullptr;
    void* m_utf8 = nullptr;
};

} // namespace os
