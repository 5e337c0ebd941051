/*
 * Keeps registry-style values in an ini file under the user's configuration folder, with reads and
 * writes passed straight to the shared file functions.
 */
#include "os/RegistryRecord.h"

#include <QStandardPaths>

namespace os {

QString RegistryRecord::defaultStorePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/game-launcher/registry.ini");
}

std::optional<QString> RegistryRecord::read(const QString& keyPath,
                                            const QString& valueName) const {
    return readFromFile(keyPath, valueName);
}

bool RegistryRecord::write(const QString& keyPath, const QString& valueName, const QString& value) {
    return writeToFile(keyPath, valueName, value);
}

// There is no earlier store to look in here, so the answer is always empty.
std::optional<QString> RegistryRecord::readEarlier(const QString&, const QString&) const {
    return std::nullopt;
}

} // namespace os
