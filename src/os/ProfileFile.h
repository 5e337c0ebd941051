#pragma once

#include <QString>

namespace os {

// An INI file read and written with the semantics of the Windows profile
// functions: section and key names compared without regard to case, the file
// text in the 8-bit code page, other content left as it was when a value is
// written.
class ProfileFile {
public:
    explicit ProfileFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }
    bool exists() const;

    // Surrounding blanks and one pair of surrounding quotes are removed.
    QString readString(const QString& section, const QString& key,
                       const QString& fallback = QString()) const;
    // A value that does not start with a decimal integer gives `fallback`.
    int readInteger(const QString& section, const QString& key, int fallback) const;
    // Replaces the key's value, or adds the key (and the section) at the end.
    bool writeString(const QString& section, const QString& key, const QString& value);

private:
    QString m_path;
};

} // namespace os
