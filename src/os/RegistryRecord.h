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
    // The value where launchers before this one kept it: machine-wide, under
    // HKEY_LOCAL_MACHINE (a 32-bit launcher's in the 32-bit view), when this
    // store is the current user's. None on POSIX, where one file stands in for
    // both, and for a store that names a file.
    std::optional<QString> readEarlier(const QString& keyPath, const QString& valueName) const;

private:
    // The INI file that stands in for the registry: always on POSIX, on
    // Windows when the store path names a file.
    std::optional<QString> readFromFile(const QString& keyPath, const QString& valueName) const;
    bool writeToFile(const QString& keyPath, const QString& valueName, const QString& value);

    QString m_storePath;
};

} // namespace os
