#pragma once

#include <QString>

namespace catalogue {

enum class DocumentKind { ModList, ServerList };

// Signed request addresses of the catalogue web service.
QString GatewayAddress(const QString& mainAddress, const QString& signKey, qint64 time);
QString DocumentAddress(const QString& address, DocumentKind kind, const QString& signKey,
                        qint64 time);

} // namespace catalogue
