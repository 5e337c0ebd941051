/*
 * Keeps registry-like string values in an INI file through ProfileFile, with the key path as the
 * section and the value name as the key.
 */
#include "os/RegistryRecord.h"

#include "os/ProfileFile.h"

#include <QDir>
#include <QFileInfo>

namespace os {

RegistryRecord::RegistryRecord(QString storePath) : m_storePath(std::move(storePath)) {}

std::optional<QString> RegistryRecord::readFromFile(const QString& keyPath,
                                                    const QString& valueName) const {
    const ProfileFile file(m_storePath);
    // As the fallback, this marker tells an absent value from a stored one, which an empty
    // fallback could not.
    const QString missing = QStringLiteral("\x01missing");
    const QString value = file.readString(keyPath, valueName, missing);
    if (value == missing)
        return std::nullopt;
    return value;
}

bool RegistryRecord::writeToFile(const QString& keyPath, const QString& valueName,
                                 const QString& value) {
    if (!QDir().mkpath(QFileInfo(m_storePath).absolutePath()))
        return false;
    ProfileFile file(m_storePath);
    return file.writeString(keyPath, valueName, value);
}

} // namespace os
