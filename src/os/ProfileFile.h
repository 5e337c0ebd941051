#pragma once

#include "base/Result.h"

#include <QList>
#include <QString>
#include <utility>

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
    // Writes the keys of one section in one rewrite of the file: when it cannot
    // be written, none of them is, and the file stays as it was.
    base::Status writeStrings(const QString& section,
                              const QList<std::pair<QString, QString>>& entries);

private:
    QString m_path;
};

} // namespace os
