#pragma once

#include <QString>
#include <optional>

namespace os {

// String values under a key path of the machine's registry. On POSIX an INI
// file under the user's configuration folder stands in, one section per key.
class RegistryRecord {
public:
    // The store of this system; `storePath` replaces the POSIX file (tests).
    explicit RegistryRecord(QString storePath = defaultStorePath());

    static QString defaultStorePath();

    std::optional<QString> read(const QString& keyPath, const QString& valueName) const;
    bool write(const QString& keyPath, const QString& valueName, const QString& value);

private:
    // The INI file that stands in for the registry: always on POSIX, on
    // Windows when the store path names a file.
    std::optional<QString> readFromFile(const QString& keyPath, const QString& valueName) const;
    bool writeToFile(const QString& keyPath, const QString& valueName, const QString& value);

    QString m_storePath;
};

} // namespace os
